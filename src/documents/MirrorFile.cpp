/*
 * Writes through a CReplacementFile in buffered pieces. Write collects bytes in piece_ and flushes
 * them first when they would overflow it; writes of PieceSize or more then go straight through.
 * Close commits the replacement. A failed write or commit abandons it and raises.
 */
#include "documents/MirrorFile.h"

#include <system_error>

#include "platform/Errors.h"
#include "platform/Utf8Path.h"

namespace tx {

namespace fs = std::filesystem;

namespace {
// One test fault for the whole process, shared by every CMirrorFile until InjectFault(nullopt)
// clears it.
std::optional<CMirrorFile::Fault> g_fault;
}

void CMirrorFile::InjectFault(std::optional<Fault> fault) { g_fault = fault; }

CMirrorFile::CMirrorFile(const fs::path& path) : path_(path) {
  std::error_code ec;
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) throw CFileException(err::PathNotFound, Utf8FromPath(path_));
  if (fs::is_directory(path, ec)) throw CFileException(err::AccessDenied, Utf8FromPath(path_));
  if (uint32_t code = file_.Open(path)) throw CFileException(code, Utf8FromPath(path_));
  piece_.reserve(PieceSize);
}

size_t CMirrorFile::Read(void*, size_t) { throw CFileException(err::AccessDenied, Utf8FromPath(path_)); }

void CMirrorFile::Fail(uint32_t code) {
  file_.Abandon();
  std::string().swap(piece_);
  throw CFileException(code, Utf8FromPath(path_));
}

void CMirrorFile::WritePiece() {
  if (piece_.empty()) return;
  const uint32_t code = file_.Write(piece_);
  piece_.clear();
  if (code) Fail(code);
}

void CMirrorFile::Write(const void* buffer, size_t n) {
  if (closed_ || !file_.IsOpen()) throw CFileException(err::InvalidFunction, Utf8FromPath(path_));
  auto bytes = static_cast<const char*>(buffer);
  // With AfterBytes 100, written_ 60 and n 50, the first 40 bytes are written, then it fails.
  if (g_fault && written_ + n > g_fault->AfterBytes) {
    // Half of the content reaches the temporary file before the failure.
    piece_.append(bytes, size_t(g_fault->AfterBytes - written_));
    WritePiece();
    Fail(g_fault->Code);
  }
  written_ += n;
  // Flushing before a direct write keeps the bytes in order: a 300000-byte write first sends the
  // collected piece.
  if (piece_.size() + n > PieceSize) WritePiece();
  if (n >= PieceSize) {
    if (const uint32_t code = file_.Write(std::string_view(bytes, n))) Fail(code);
    return;
  }
  piece_.append(bytes, n);
}

void CMirrorFile::Close() {
  if (closed_) return;
  if (!file_.IsOpen()) throw CFileException(err::InvalidFunction, Utf8FromPath(path_));
  WritePiece();
  if (const uint32_t code = file_.Commit()) Fail(code);
  // Makes a second Close do nothing, and a later Write raise.
  closed_ = true;
  std::string().swap(piece_);
}

}  // namespace tx
