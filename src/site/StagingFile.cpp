/*
 * Writes a staging page through a binary ofstream, so the only line ends are those this code
 * emits. lastWasCr_ remembers across calls whether the last byte written was CR, so a CR LF split
 * over two Write calls still gives one line end. Every failed write, and a close whose data did
 * not reach the disk, raises CFileException naming the page's path.
 */
#include "site/StagingFile.h"

#include <cerrno>

#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"

namespace tx {

CStagingFile::~CStagingFile() {
  if (out_.is_open()) out_.close();
}

void CStagingFile::Open(const std::string& path) {
  path_ = path;
  out_.open(PathFromUtf8(path), std::ios::binary | std::ios::out | std::ios::trunc);
  // errno can be 0 when the stream fails without a system error; access denied is reported in that
  // case.
  if (!out_) throw CFileException(errno ? ErrorFromErrno(errno) : err::AccessDenied, path);
  lastWasCr_ = false;
}

void CStagingFile::Put(std::string_view bytes) {
  out_.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out_) throw CFileException(err::DiskFull, path_);
}

void CStagingFile::Write(std::string_view text) {
  std::string bytes = Latin1HtmlFromUtf8(text);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    // Example: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is because the CR set
    // lastWasCr_ before the LF arrived.
    if (c == '\n' && !lastWasCr_) out += '\r';
    out += c;
    lastWasCr_ = c == '\r';
  }
  Put(out);
}

void CStagingFile::WriteLine(std::string_view text) {
  Write(text);
  Put("\r\n");
  lastWasCr_ = false;
}

void CStagingFile::WriteRaw(std::string_view bytes) {
  Put(bytes);
  lastWasCr_ = !bytes.empty() && bytes.back() == '\r';
}

void CStagingFile::Close() {
  if (!out_.is_open()) return;
  out_.flush();
  bool ok = bool(out_);
  out_.close();
  // The destructor closes without this check, so only an explicit Close reports data lost on the
  // way to disk.
  if (!ok || out_.fail()) throw CFileException(err::DiskFull, path_);
}

}  // namespace tx
