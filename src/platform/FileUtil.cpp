/*
 * POSIX versions of the file helpers, built on raw descriptors opened with close-on-exec and
 * retried on EINTR, with errno turned into the program's codes. Safe replacement writes a hidden,
 * randomly named temporary file in the target's folder, flushes it to disk and renames it over the
 * target. CReplacementFile holds that temporary file's descriptor and its flock from Open until
 * Commit or Abandon, and RemoveAbandoned removes only the temporary files whose lock nobody holds.
 * OpenLocked and SameFile let appenders and rewriters lock the data file itself and notice when a
 * rewrite replaced it while they waited. CFileLock owns one locked descriptor and releases it by
 * closing it.
 */
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

uint32_t LastError() { return ErrorFromErrno(errno); }

// A missing file is 2, a missing folder on the way to it is 3.
uint32_t OpenError(const fs::path& path) {
  // errno is saved first because the stat below may overwrite it.
  const int e = errno;
  if (e == ENOENT) {
    struct stat st {};
    const fs::path dir = path.parent_path();
    // It is 3 only when the parent folder cannot be stat'ed: opening "a/b.txt" with no folder "a"
    // gives 3, and with "a" present but no b.txt gives 2. A bare file name has an empty parent and
    // stays 2.
    if (!dir.empty() && ::stat(dir.c_str(), &st) != 0) return err::PathNotFound;
  }
  return ErrorFromErrno(e);
}

int OpenRetry(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it any flock taken on
  // it. Only EINTR is retried; errno from any other failure is left for the caller.
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool FlockRetry(int fd, int op) {
  int r;
  do r = ::flock(fd, op);
  while (r < 0 && errno == EINTR);
  return r == 0;
}

// Loops because write may accept fewer bytes than asked. A write of zero bytes while bytes remain
// would loop forever, so it ends with 29. An empty view writes nothing and gives 0.
uint32_t WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return err::WriteFault;
    p += n;
    left -= size_t(n);
  }
  return 0;
}

// A file whose stat size is already maxSize or more gives 8 before anything is read; the check
// after each chunk catches a file that grew during the read. With the default maxSize of 2^32, a
// file of exactly 4 GiB gives 8. pread reads from an explicit offset, so the descriptor's own
// position is not used.
uint32_t ReadAll(int fd, std::string& bytes, uint64_t maxSize) {
  bytes.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastError();
  if (S_ISDIR(st.st_mode)) return err::AccessDenied;
  if (uint64_t(st.st_size) >= maxSize) return err::NotEnoughMemory;
  bytes.reserve(size_t(st.st_size));
  char buf[65536];
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return 0;
    bytes.append(buf, size_t(n));
    offset += n;
    if (bytes.size() >= maxSize) return err::NotEnoughMemory;
  }
}

std::string RandomName(size_t length) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Seeded once per thread. The process id in the high bits gives different processes different
  // seeds.
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::getpid()) << 32)};
  // sizeof chars is 37 because it counts the terminating NUL, so the range 0..35 picks only among
  // the 36 letters and digits.
  std::uniform_int_distribution<int> pick(0, sizeof chars - 2);
  std::string s(length, 'x');
  for (char& c : s) c = chars[pick(rng)];
  return s;
}

fs::path FolderOf(const fs::path& path) {
  fs::path dir = path.parent_path();
  // A bare file name has an empty parent, so "." stands for the current folder in temporary names
  // and in the folder sync.
  return dir.empty() ? fs::path(".") : dir;
}

// Flushing the folder makes the rename itself durable. Failures are ignored because the data is
// already in place.
void SyncFolder(const fs::path& folder) {
  int fd = OpenRetry(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// True when fd is still the file at path (not replaced or removed while we waited for a lock).
bool SameFile(int fd, const fs::path& path) {
  struct stat a {
  }, b{};
  // A rename over path gives it a different inode, and a removed path fails stat; both cases
  // return false.
  if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens path and takes its exclusive lock, retrying when the file was replaced meanwhile.
// The retries are bounded by time, not by count, so a busy rewriter cannot starve a writer.
int OpenLocked(const fs::path& path, int flags, uint32_t& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    int fd = OpenRetry(path.c_str(), flags);
    if (fd < 0) {
      error = OpenError(path);
      return -1;
    }
    if (!FlockRetry(fd, LOCK_EX)) {
      error = LastError();
      ::close(fd);
      return -1;
    }
    // When a rewriter renamed a new file over path while this waited, the lock is on the unlinked
    // old file, so the path is opened again.
    if (SameFile(fd, path)) return fd;
    ::close(fd);
    // The deadline is checked only after a replacement was seen; the blocking flock above has no
    // time limit.
    if (std::chrono::steady_clock::now() > deadline) {
      error = err::SharingViolation;
      return -1;
    }
  }
}

}  // namespace

uint32_t CReplacementFile::Open(const fs::path& given) {
  // Any earlier temporary file is discarded, so an object owns at most one.
  Abandon();
  if (given.empty()) return err::PathNotFound;
  // Through a link the document it names is written; the link itself stays.
  const fs::path path = FollowLinks(given);
  const fs::path folder = FolderOf(path);
  const std::string base = path.filename().string();
  struct stat old {};
  hadFile_ = ::stat(path.c_str(), &old) == 0;
  if (hadFile_ && S_ISDIR(old.st_mode)) return err::AccessDenied;
  // The bits are kept with setuid, setgid and sticky (07777) for Commit's fchmod. A new file keeps
  // the temporary file's 0666 minus the umask.
  mode_ = hadFile_ ? uint32_t(old.st_mode & 07777) : 0;
  backupError_ = 0;
  // Up to 100 names are tried. EEXIST is a collision and gets a new name, while any other open
  // failure ends at once. Running out of attempts gives 80.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The leading dot hides the file. Base "doc.txt" gives ".doc.txt." plus 8 random characters
    // plus ".tmp", the exact shape RemoveAbandoned matches.
    temp_ = folder / ("." + base + "." + RandomName(8) + ".tmp");
    fd_ = OpenRetry(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd_ < 0) {
      if (errno != EEXIST) return OpenError(temp_);
      continue;
    }
    // Held until the file is committed or abandoned: it tells a clean-up at start-up that a
    // running writer owns the file. One removed before the lock was taken is made anew.
    if (FlockRetry(fd_, LOCK_EX | LOCK_NB) && SameFile(fd_, temp_)) {
      // path_ is set only on success, so Target names the followed path.
      path_ = path;
      return 0;
    }
    ::close(fd_);
    fd_ = -1;
  }
  return err::FileExists;
}

uint32_t CReplacementFile::Write(std::string_view bytes) {
  // Write before Open, or after Commit or Abandon, gives 1. A failed write leaves the target
  // untouched.
  if (fd_ < 0) return err::InvalidFunction;
  return WriteAll(fd_, bytes);
}

namespace {

// backup becomes a second name of the file at path (a copy where links are not possible),
// put in place by a rename so it is never seen half made.
uint32_t KeepBackup(const fs::path& path, const fs::path& backup) {
  struct stat st {};
  // lstat is used, so only a real folder at backup gives 183. A link to a folder is replaced by
  // the rename below.
  if (::lstat(backup.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return err::AlreadyExists;
  const fs::path temp = FolderOf(backup) / ("." + backup.filename().string() + "." + RandomName(8) + ".tmp");
  // A hard link shares the old file's data, and the later rename of the new file does not touch
  // it. The copy is used when linking fails, for example across file systems.
  if (::link(path.c_str(), temp.c_str()) != 0) {
    std::error_code ec;
    if (!fs::copy_file(path, temp, ec)) {
      ::unlink(temp.c_str());
      // A failed copy that reports no error code gives 5.
      return ec ? ErrorFromErrno(ec.value()) : err::AccessDenied;
    }
  }
  if (::rename(temp.c_str(), backup.c_str()) != 0) {
    const uint32_t code = LastError();
    ::unlink(temp.c_str());
    return code;
  }
  return 0;
}

}  // namespace

// The order matters. fchmod comes before the rename so the target never shows the temporary file's
// bits. fsync comes before the rename so a crash cannot leave the name on unwritten data. The
// backup is made after fsync and before the rename, while path still names the old file.
uint32_t CReplacementFile::Commit() {
  if (fd_ < 0) return err::InvalidFunction;
  uint32_t code = 0;
  if (hadFile_) ::fchmod(fd_, mode_t(mode_));
  if (::fsync(fd_) != 0) code = LastError();
  // A failed backup is kept in backupError_ and does not set code, so the commit goes on.
  if (!code && hadFile_ && !backup_.empty()) backupError_ = KeepBackup(path_, backup_);
  if (!code && ::rename(temp_.c_str(), path_.c_str()) != 0) code = LastError();
  // close always runs; its error counts only when nothing failed before.
  if (::close(fd_) != 0 && !code) code = LastError();
  fd_ = -1;
  if (code) {
    ::unlink(temp_.c_str());
    return code;
  }
  SyncFolder(FolderOf(path_));
  return 0;
}

// The name is removed before the close, so this writer's temporary file never exists without its
// lock.
void CReplacementFile::Abandon() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
}

int CReplacementFile::RemoveAbandoned(const fs::path& folder, const std::string& base) {
  const std::string head = "." + base + ".";
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names of exactly the head plus 8 random characters plus ".tmp" match. Base "a" needs
    // 3+8+4 = 15 characters.
    if (name.size() != head.size() + 8 + 4 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    // O_NOFOLLOW makes a symbolic link with a matching name fail to open, so it is skipped.
    int fd = OpenRetry(it->path().c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) continue;
    // A writer that is still running holds the lock; only files nobody holds are leftovers.
    if (FlockRetry(fd, LOCK_EX | LOCK_NB) && SameFile(fd, it->path()) && ::unlink(it->path().c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

std::FILE* OpenFile(const fs::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

uint32_t WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  CReplacementFile file;
  // Each step runs only if the one before returned 0. After a failed Write, the destructor's
  // Abandon removes the temporary file.
  uint32_t code = file.Open(path);
  if (!code) code = file.Write(bytes);
  if (!code) code = file.Commit();
  return code;
}

uint32_t ReadWholeFile(const fs::path& path, std::string& bytes, uint64_t maxSize) {
  bytes.clear();
  if (path.empty()) return err::PathNotFound;
  int fd = OpenRetry(path.c_str(), O_RDONLY);
  if (fd < 0) return OpenError(path);
  uint32_t code = ReadAll(fd, bytes, maxSize);
  ::close(fd);
  // After a read error the partial content is not returned.
  if (code) bytes.clear();
  return code;
}

uint32_t CreateFileExclusive(const fs::path& path, std::string_view bytes) {
  if (path.empty()) return err::PathNotFound;
  int fd = OpenRetry(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? err::FileExists : OpenError(path);
  uint32_t code = WriteAll(fd, bytes);
  if (::close(fd) != 0 && !code) code = LastError();
  // A failed write or close removes the new file, so the name is not left holding partial content.
  if (code) ::unlink(path.c_str());
  return code;
}

uint32_t CreateDirectoryExclusive(const fs::path& path) {
  if (path.empty()) return err::PathNotFound;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  return errno == EEXIST ? err::AlreadyExists : OpenError(path);
}

uint32_t CreateUniqueFile(const fs::path& folder, std::string_view prefix, std::string_view suffix, fs::path& out) {
  out.clear();
  // Only collisions are retried; any other error is returned at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = folder / (std::string(prefix) + RandomName(8) + std::string(suffix));
    uint32_t code = CreateFileExclusive(candidate);
    if (code == 0) {
      out = candidate;
      return 0;
    }
    if (code != err::FileExists) return code;
  }
  return err::FileExists;
}

uint32_t CreateUniqueDirectory(const fs::path& folder, std::string_view prefix, fs::path& out) {
  out.clear();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = folder / (std::string(prefix) + RandomName(8));
    uint32_t code = CreateDirectoryExclusive(candidate);
    if (code == 0) {
      out = candidate;
      return 0;
    }
    if (code != err::AlreadyExists) return code;
  }
  return err::FileExists;
}

uint32_t AppendFileLocked(const fs::path& path, std::string_view bytes) {
  if (path.empty()) return err::PathNotFound;
  uint32_t code = 0;
  int fd = OpenLocked(path, O_WRONLY | O_APPEND | O_CREAT, code);
  if (fd < 0) return code;
  // WriteAll may need several writes, but the lock keeps other AppendFileLocked callers out
  // between them.
  code = WriteAll(fd, bytes);
  if (::close(fd) != 0 && !code) code = LastError();
  return code;
}

uint32_t RewriteFileLocked(const fs::path& path, bool createIfMissing,
                           const std::function<bool(std::string& content)>& edit, uint64_t maxSize) {
  if (path.empty()) return err::PathNotFound;
  uint32_t code = 0;
  // Without createIfMissing, read-only access is enough for flock, and a missing file gives 2.
  // With O_CREAT a missing file is made empty, so edit starts from empty content.
  int fd = OpenLocked(path, createIfMissing ? (O_RDWR | O_CREAT) : O_RDONLY, code);
  if (fd < 0) return code;
  std::string content;
  code = ReadAll(fd, content, maxSize);
  // The rename inside WriteFileAtomically puts a new inode at path while fd still locks the old
  // one. Waiting appenders then fail SameFile and reopen the new file. When edit returns false the
  // file is left as it was and 0 is returned.
  if (!code && edit(content)) code = WriteFileAtomically(path, content);
  ::close(fd);  // releases the lock only after the new file is in place
  return code;
}

uint32_t GetOpenFileInfo(std::FILE* file, OpenFileInfo& info) {
  info = {};
  struct stat st {};
  // A null file gives 87; otherwise any fstat failure is mapped from errno.
  if (!file || ::fstat(::fileno(file), &st) != 0) return file ? LastError() : err::InvalidParameter;
  info.IsDirectory = S_ISDIR(st.st_mode);
  info.Size = uint64_t(st.st_size);
  // Only whole seconds are kept.
  info.Modified = int64_t(st.st_mtim.tv_sec);
  return 0;
}

uint32_t GetFileSize(const fs::path& path, uint64_t& size) {
  size = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastError();
  size = uint64_t(st.st_size);
  return 0;
}

FileIdentity GetFileIdentity(const fs::path& path) {
  FileIdentity id;
  struct stat st {};
  // For a missing path every field stays zero and Exists stays false, so two such identities
  // compare equal.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return id;
  id.Exists = true;
  id.Device = uint64_t(st.st_dev);
  id.Inode = uint64_t(st.st_ino);
  id.Size = uint64_t(st.st_size);
  // tv_sec 2 and tv_nsec 5 give 2000000005.
  id.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

fs::path FollowLinks(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    // A path whose status cannot be read counts as no link and is returned unchanged.
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    // A relative target is resolved from the link's folder: a link "/d/a" pointing to "../b" gives
    // "/b".
    current = target.is_absolute() ? target : (FolderOf(current) / target).lexically_normal();
  }
  return current;  // a loop of links: the open that follows reports it
}

CFileLock::~CFileLock() { Unlock(); }

// The moved-from object gets -1, so its destructor releases nothing.
CFileLock::CFileLock(CFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// The lock is on a separate lock file, opened with O_RDWR | O_CREAT, not on the data it guards.
uint32_t CFileLock::Lock(const fs::path& lockFile, Mode mode, bool wait) {
  Unlock();
  if (lockFile.empty()) return err::PathNotFound;
  int fd = OpenRetry(lockFile.c_str(), O_RDWR | O_CREAT);
  if (fd < 0) return LastError();
  int op = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  if (!FlockRetry(fd, op)) {
    // EWOULDBLOCK can only come from the non-blocking request made when wait is false.
    uint32_t code = errno == EWOULDBLOCK ? err::LockViolation : LastError();
    ::close(fd);
    return code;
  }
  fd_ = fd;
  return 0;
}

uint32_t CFileLock::LockWithin(const fs::path& file, Mode mode, std::chrono::milliseconds timeout,
                               const std::function<void()>& onWaiting, bool ofFileItself) {
  Unlock();
  if (file.empty()) return err::PathNotFound;
  // The lock is always requested without blocking, so the loop can honour the timeout.
  const int op = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The file is reopened on every pass, so with ofFileItself a replacement made meanwhile is
    // picked up.
    int fd = ofFileItself ? OpenRetry(file.c_str(), O_RDONLY) : OpenRetry(file.c_str(), O_RDWR | O_CREAT);
    if (fd < 0) return ofFileItself ? OpenError(file) : LastError();
    if (FlockRetry(fd, op)) {
      if (!ofFileItself || SameFile(fd, file)) {
        fd_ = fd;
        return 0;
      }
      ::close(fd);  // replaced while we waited: lock the file that is there now
      // This retries at once without checking the deadline.
      continue;
    }
    const int e = errno;
    ::close(fd);
    if (e != EWOULDBLOCK) return ErrorFromErrno(e);
    // With a timeout of 0 the lock is tried once, and a lock held elsewhere then gives 33.
    if (std::chrono::steady_clock::now() >= deadline) return err::LockViolation;
    if (onWaiting) onWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void CFileLock::Unlock() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the last descriptor releases the flock
    fd_ = -1;
  }
}

}  // namespace tx
