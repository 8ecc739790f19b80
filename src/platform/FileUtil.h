#pragma once
// File helpers that need the operating system: safe replacement, whole-file reads, exclusive
// creation, appends and advisory locks shared between processes. Every function returns 0 or
// an error code of the program's code space (platform/Errors.h); none throws.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tx {

// Writes bytes to a temporary file in the same folder, flushes it to disk and renames it over
// path, so readers see either the old or the new content, also after a crash. The folder must
// exist. An existing file's permission bits are kept. A symbolic link at path is followed: its
// target gets the new content and the link stays.
uint32_t WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The same safe replacement written piece by piece, for content too large to collect first:
// Open makes the temporary file, Write appends to it, Commit flushes it to disk and renames it
// over the target. Until Commit succeeds the target is untouched; a file abandoned (or
// destroyed) before that removes its temporary file.
class CReplacementFile {
 public:
  CReplacementFile() = default;
  ~CReplacementFile() { Abandon(); }
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  uint32_t Open(const std::filesystem::path& path);
  uint32_t Write(std::string_view bytes);
  uint32_t Commit();
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  // The file that Commit replaces: path with its symbolic links followed.
  const std::filesystem::path& Target() const { return path_; }

  // Commit first keeps the file it replaces as backup (a second name for the same data, or a
  // copy where the file system has none). A backup that cannot be made does not stop the
  // commit; BackupError tells why it is missing (183: a folder holds the name).
  void KeepPreviousAs(const std::filesystem::path& backup) { backup_ = backup; }
  uint32_t BackupError() const { return backupError_; }

  // The temporary files of replacements that never finished (the program was killed) in folder
  // for files named base: those no running writer holds are removed. Returns how many. On
  // Windows a writer's file is closed a moment before its rename, so callers hold the lock
  // their writers save under.
  static int RemoveAbandoned(const std::filesystem::path& folder, const std::string& base);

 private:
  std::filesystem::path path_;
  std::filesystem::path backup_;
  uint32_t backupError_ = 0;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool hadFile_ = false;
  uint32_t mode_ = 0;
};

// std::fopen of a path: on every system the name reaches the file system intact (UTF-8 text
// becomes a path through PathFromUtf8 first).
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Reads the whole file into bytes (cleared first). Files of maxSize bytes or more give 8.
uint32_t ReadWholeFile(const std::filesystem::path& path, std::string& bytes, uint64_t maxSize = uint64_t(1) << 32);

// Creates a new file with the given content; 80 (file exists) when anything is at path.
uint32_t CreateFileExclusive(const std::filesystem::path& path, std::string_view bytes = {});
// Creates a new folder (parent must exist); 183 (already exists) when anything is at path.
uint32_t CreateDirectoryExclusive(const std::filesystem::path& path);

// Makes a new, uniquely named file or folder "prefix" + random + suffix inside folder, and
// returns its path in out. Gives up after many collisions with 80.
uint32_t CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                          std::filesystem::path& out);
uint32_t CreateUniqueDirectory(const std::filesystem::path& folder, std::string_view prefix,
                               std::filesystem::path& out);

// Appends bytes in one write under an exclusive lock of the file itself (created when missing),
// so entries of concurrent writers, in this or other processes, never interleave. A writer that
// finds the file replaced while it waited for the lock appends to the new file.
uint32_t AppendFileLocked(const std::filesystem::path& path, std::string_view bytes);

// Reads the file under its exclusive lock and lets edit change the content; when edit returns
// true the new content replaces the file safely (as WriteFileAtomically) before the lock is
// released. Appenders using AppendFileLocked wait meanwhile and lose nothing.
// A missing file gives 2 unless createIfMissing, when edit starts from an empty content.
uint32_t RewriteFileLocked(const std::filesystem::path& path, bool createIfMissing,
                           const std::function<bool(std::string& content)>& edit, uint64_t maxSize = uint64_t(1) << 32);

// What the system knows of an open file, taken in one call.
struct OpenFileInfo {
  bool IsDirectory = false;
  uint64_t Size = 0;
  int64_t Modified = 0;  // last write, seconds since 1970
};
uint32_t GetOpenFileInfo(std::FILE* file, OpenFileInfo& info);

// Size of a file, or an error code.
uint32_t GetFileSize(const std::filesystem::path& path, uint64_t& size);

// Which file a path names and its state: equal identities mean nobody replaced or wrote it
// in between (a safe replacement makes a new file).
struct FileIdentity {
  bool Exists = false;
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t ModifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity GetFileIdentity(const std::filesystem::path& path);

// A symbolic link at path followed to the file it names (also when that file does not exist
// yet); any other path as it is.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// An advisory whole-file lock (flock) on a lock file, shared between processes. Every process
// that uses the same file cooperates; others are not kept out. Released on Unlock or on
// destruction, and by the system when the process ends.
class CFileLock {
 public:
  enum class Mode { Shared, Exclusive };

  CFileLock() = default;
  ~CFileLock();
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;
  CFileLock(CFileLock&& other) noexcept;
  CFileLock& operator=(CFileLock&& other) noexcept;

  // Opens (creating when missing) the lock file and takes the lock. With wait false, a lock
  // held elsewhere gives 33 (lock violation) at once. Locking again first releases the old lock.
  uint32_t Lock(const std::filesystem::path& lockFile, Mode mode = Mode::Exclusive, bool wait = true);
  // Waits at most timeout for the lock; onWaiting runs once when the lock is held elsewhere
  // and then about every 50 ms while the wait lasts. 33 (lock violation) when the time ran
  // out. With ofFileItself the file is not made: a missing one gives 2, and a file replaced
  // while this waited is locked anew, so the lock is always on the file the path names now.
  uint32_t LockWithin(const std::filesystem::path& file, Mode mode, std::chrono::milliseconds timeout,
                      const std::function<void()>& onWaiting = {}, bool ofFileItself = false);
  void Unlock();
  bool IsLocked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tx
