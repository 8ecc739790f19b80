#pragma once
// A file written by safe replacement: the new content goes to a temporary file in the same
// folder as the archive writes, and Close flushes it to disk and renames it over the old one.
// A write that fails, or a file never closed, leaves the old file exactly as it was and
// removes the temporary file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileUtil.h"
#include "platform/Utf8Path.h"
#include "store/ArchiveStream.h"

namespace tx {

class CMirrorFile : public CArchiveStream {
 public:
  // Raises CFileException when the folder is missing, the path names a folder or the
  // temporary file cannot be made.
  explicit CMirrorFile(const std::filesystem::path& path);

  size_t Read(void* buffer, size_t n) override;  // writing only: raises
  void Write(const void* buffer, size_t n) override;
  std::string Path() const override { return Utf8FromPath(path_); }

  // Puts the new content in place; raises CFileException when that fails (the old file stays).
  void Close();
  // Close keeps the file it replaces under this name (see CReplacementFile::KeepPreviousAs).
  void KeepPreviousAs(const std::filesystem::path& backup) { file_.KeepPreviousAs(backup); }
  uint32_t BackupError() const { return file_.BackupError(); }
  // The file written: the path with its symbolic links followed.
  const std::filesystem::path& Target() const { return file_.Target(); }
  bool IsClosed() const { return closed_; }

  // Tests: the write that would take the content past afterBytes fails with code.
  struct Fault {
    uint64_t AfterBytes = 0;
    uint32_t Code = 0;
  };
  static void InjectFault(std::optional<Fault> fault);

 private:
  // Collected in pieces this large, so a big history costs few system calls and no copy of
  // the whole content in memory.
  static constexpr size_t PieceSize = 1 << 18;

  void WritePiece();
  [[noreturn]] void Fail(uint32_t code);

  std::filesystem::path path_;
  CReplacementFile file_;
  std::string piece_;
  uint64_t written_ = 0;  // bytes taken so far
  bool closed_ = false;
};

}  // namespace tx
