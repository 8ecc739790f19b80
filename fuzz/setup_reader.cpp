// Reads arbitrary bytes as a setup document: the schema number, then the setup record. Each
// input is read from a stream of known size and from one that cannot tell its size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "records/SetupSerialize.h"
#include "store/Archive.h"
#include "support/FuzzServices.h"
#include "support/UnsizedStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tx::fuzz::FuzzServices services;
  for (bool sized : {true, false}) {
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<tx::CMemoryStream> in =
        sized ? std::make_unique<tx::CMemoryStream>(std::move(bytes), "fuzz.tsu")
              : std::make_unique<tx::fuzz::UnsizedStream>(std::move(bytes), "fuzz.tsu");
    tx::CArchive ar(*in, tx::CArchive::Mode::Load);
    tx::CSetup setup;
    tx::SetupLoadState state;
    try {
      const uint32_t schema = ar.ReadU32();
      if (schema > 10) return 0;  // the document refuses these before reading on
      // currentSchema equal to the file's: no conversion question, no backup copy on disk.
      tx::SerializeSetup(ar, setup, schema, schema, state, services.Svc);
      // What was read must write back without fault.
      tx::CMemoryStream out;
      tx::CArchive store(out, tx::CArchive::Mode::Store);
      tx::SerializeSetup(store, setup, 10, 10, state, services.Svc);
      store.Close();
    } catch (const tx::CException&) {}
  }
  return 0;
}
