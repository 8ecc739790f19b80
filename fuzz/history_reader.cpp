// Reads arbitrary bytes as the application data file: record version, then the history. Each
// input is read from a stream of known size and from one that cannot tell its size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "records/UploadHistory.h"
#include "store/Archive.h"
#include "support/UnsizedStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool sized : {true, false}) {
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<tx::CMemoryStream> in =
        sized ? std::make_unique<tx::CMemoryStream>(std::move(bytes), "fuzz.bin")
              : std::make_unique<tx::fuzz::UnsizedStream>(std::move(bytes), "fuzz.bin");
    tx::CArchive ar(*in, tx::CArchive::Mode::Load);
    tx::CColScoreFile history;
    try {
      const uint32_t version = ar.ReadU32();
      if (version > 1) return 0;
      ar.SetRecordVersion(int(version));
      history.Serialize(ar);
    } catch (const tx::CException&) {}
    // Whatever was kept is usable.
    for (size_t i = 0; i < history.GetCount(); ++i) history.Lookup(history.GetAt(i));
  }
  return 0;
}
