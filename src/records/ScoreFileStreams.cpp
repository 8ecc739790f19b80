/*
 * Reads score file bytes from a disk file or from an in-memory string through the CScoreFileStream
 * Read interface. Files are always opened as bytes; the text flag only makes Read fold CR LF into
 * LF in place.
 */
#include "records/ScoreFileStreams.h"

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8Path.h"

namespace tx {

uint32_t CLocalFileStream::Open(const std::string& path, bool binary) {
  // Closing first lets one stream be opened again without leaking the earlier handle.
  Close();
  errno = 0;
  file_ = OpenFile(PathFromUtf8(path), "rb");
  if (!file_) return errno ? ErrorFromErrno(errno) : err::OpenFailed;
  binary_ = binary;
  path_ = path;
  // One call for what a scan of many files would otherwise ask the file system three times.
  if (GetOpenFileInfo(file_, info_) != 0) info_ = {};
  return 0;
}

CLocalFileStream::~CLocalFileStream() { Close(); }

void CLocalFileStream::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

size_t CLocalFileStream::Read(void* buffer, size_t n) {
  if (!file_ || n == 0) return 0;
  char* out = static_cast<char*>(buffer);
  size_t got = std::fread(out, 1, n, file_);
  // A short count means end of file unless ferror is set; EIO is used when errno is zero.
  if (got < n && std::ferror(file_)) throw CFileException(ErrorFromErrno(errno ? errno : EIO), path_);
  if (binary_ || got == 0) return got;
  // Text mode: CR LF becomes LF, also across the end of this piece.
  const void* cr = std::memchr(out, '\r', got);
  if (!cr) return got;
  size_t w = size_t(static_cast<const char*>(cr) - out);
  for (size_t r = w; r < got; ++r) {
    if (out[r] == '\r' && r + 1 < got && out[r + 1] == '\n') continue;
    out[w++] = out[r];
  }
  // A piece ending in CR reads one byte ahead: an LF replaces that CR, and any other byte is
  // pushed back for the next Read.
  if (w > 0 && out[w - 1] == '\r' && (got == 0 || out[got - 1] == '\r')) {
    int next = std::getc(file_);
    if (next == '\n')
      out[w - 1] = '\n';
    else if (next != EOF)
      std::ungetc(next, file_);
  }
  return w;
}

size_t CMemoryFileStream::Read(void* buffer, size_t n) {
  // pos_ never passes the size, so take is 0 once everything has been read.
  size_t take = std::min(n, bytes_.size() - pos_);
  std::memcpy(buffer, bytes_.data() + pos_, take);
  pos_ += take;
  return take;
}

}  // namespace tx
