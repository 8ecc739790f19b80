#pragma once
// Bytes in memory that do not tell how many are left, as a pipe or a remote file would: the
// readers then cannot check a damaged length against the data before they use it.
#include "store/ArchiveStream.h"

namespace tx::fuzz {

class UnsizedStream : public CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;
  uint64_t Remaining() const override { return UnknownSize; }
};

}  // namespace tx::fuzz
