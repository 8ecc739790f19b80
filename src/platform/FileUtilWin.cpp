/*
 * Implements the file helpers on Windows: replacing a file in one step, appending to and rewriting
 * a file under a lock, creating files and folders that must not exist yet, reading a whole file,
 * and reading sizes, times and identities. CReplacementFile writes into a hidden temporary file in
 * the target's folder and renames it over the target in Commit, so the target is swapped by a
 * rename rather than rewritten in place. Its calls go Open, then Write, then Commit or Abandon.
 * Locked appends, locked rewrites and CFileLock with ofFileItself all lock the same "<name>.lock"
 * file, so they exclude one another. Open handles are kept as C runtime descriptors.
 */
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/Errors.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

// Handles are kept as C runtime descriptors (the members are ints); _get_osfhandle gives the
// handle back and _close closes both.
int ToFd(HANDLE h) {
  // On success the descriptor owns the handle. On failure the handle is closed here so it does not
  // leak, and the caller gets a negative descriptor.
  int fd = _open_osfhandle(intptr_t(h), _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}
HANDLE ToHandle(int fd) { return HANDLE(_get_osfhandle(fd)); }

// Some failing calls leave a last error of zero; mapping it to err::GenFailure keeps a failure
// from reading as success (0).
uint32_t LastError() {
  DWORD e = ::GetLastError();
  return e ? uint32_t(e) : err::GenFailure;
}

// Default sharing lets other processes read, write, rename and delete the file while it is open
// here.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// flags are OR-ed onto FILE_ATTRIBUTE_NORMAL. GetFileIdentity passes FILE_FLAG_BACKUP_SEMANTICS
// here so that folders can be opened too.
HANDLE Open(const fs::path& path, DWORD access, DWORD disposition, DWORD share = ShareAll, DWORD flags = 0) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool Exists(const fs::path& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const fs::path& path) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes in chunks of at most 2^30 bytes because WriteFile takes a 32-bit count. For example, 3
// GiB goes out as three 1 GiB calls, or more calls if one writes less. A call that writes nothing
// returns WriteFault instead of looping forever. Returns 0 on success.
uint32_t WriteAll(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = DWORD(std::min<size_t>(left, 1u << 30)), n = 0;
    if (!::WriteFile(h, p, chunk, &n, nullptr)) return LastError();
    if (n == 0) return err::WriteFault;
    p += n;
    left -= n;
  }
  return 0;
}

// Reads until a zero-byte read or ERROR_HANDLE_EOF. The check before reading refuses a file of
// maxSize bytes or more. The check inside the loop catches a file that grows while it is read. The
// reserve is only a hint: reading goes on past the reported size.
uint32_t ReadAll(HANDLE h, std::string& bytes, uint64_t maxSize) {
  bytes.clear();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) return LastError();
  if (uint64_t(size.QuadPart) >= maxSize) return err::NotEnoughMemory;
  bytes.reserve(size_t(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      return LastError();
    }
    if (n == 0) return 0;
    bytes.append(buf, n);
    if (bytes.size() >= maxSize) return err::NotEnoughMemory;
  }
}

// Each thread has its own generator, seeded from random_device, the process id and the clock, so
// threads and processes started together still get different names. Eight characters give 36^8
// (about 2.8e12) names.
std::string RandomName(size_t length) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(::GetCurrentProcessId()) << 32) ^
                                   uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
  // sizeof chars counts the terminating NUL, so the highest index is sizeof - 2 = 35, the last
  // digit.
  std::uniform_int_distribution<int> pick(0, sizeof chars - 2);
  std::string s(length, 'x');
  for (char& c : s) c = chars[pick(rng)];
  return s;
}

// A bare file name has an empty parent. "." is used instead, so joins and folder checks refer to
// the current folder.
fs::path FolderOf(const fs::path& path) {
  fs::path dir = path.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// A file cannot be renamed over while another handle has it open (and locked), so the lock
// that guards a file lives in a lock file beside it, never in the file itself.
fs::path LockFileFor(const fs::path& path) {
  fs::path lock = path;
  // Appending keeps the whole name, so "a.txt" becomes "a.txt.lock". replace_extension would give
  // "a.lock" and make "a.txt" and "a.csv" share a lock.
  lock += L".lock";
  return lock;
}

// Locks the full 2^64 - 1 byte range from offset 0, so the lock covers the file whatever its size.
// Without wait, a held lock makes the call fail at once instead of blocking.
bool LockHandle(HANDLE h, bool exclusive, bool wait) {
  OVERLAPPED at{};
  DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return ::LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

// The exclusive lock of path's lock file, waited for; INVALID_HANDLE_VALUE and error on failure.
HANDLE TakeFileLock(const fs::path& path, uint32_t& error) {
  // OPEN_ALWAYS creates the lock file on first use. The wait in LockHandle has no timeout.
  HANDLE h = Open(LockFileFor(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    error = LastError();
    return h;
  }
  if (!LockHandle(h, true, true)) {
    error = LastError();
    ::CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Puts from in place of to; the data reach the disk before the call returns.
bool MoveOver(const fs::path& from, const fs::path& to) {
  // Makes 21 attempts with 25 ms sleeps between them, about half a second in all. Only
  // access-denied and sharing errors are retried; any other error fails at once. On false,
  // GetLastError still holds the last MoveFileExW error, which the callers read through LastError.
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    // A reader (a virus scanner, an indexer) may hold the target for a moment.
    DWORD e = ::GetLastError();
    if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || attempt >= 20) return false;
    ::Sleep(25);
  }
}

}  // namespace

// Starts a new replacement and abandons any unfinished one first. Links are followed so that the
// real file is replaced rather than the link. The existing attributes are remembered for Commit,
// and a folder at the path is refused. Up to 100 random temp names are tried: only a name clash
// moves on to the next name, and any other error is returned at once.
uint32_t CReplacementFile::Open(const fs::path& given) {
  Abandon();
  if (given.empty()) return err::PathNotFound;
  const fs::path path = FollowLinks(given);
  const fs::path folder = FolderOf(path);
  const std::string base = Utf8FromPath(path.filename());
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  hadFile_ = attributes != INVALID_FILE_ATTRIBUTES;
  if (hadFile_ && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return err::AccessDenied;
  // mode_ keeps the raw attribute bits; Commit uses its read-only, hidden and system bits.
  mode_ = hadFile_ ? uint32_t(attributes) : 0;
  backupError_ = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name ".<base>.<8 chars>.tmp" is the pattern that RemoveAbandoned matches, so changing
    // one means changing the other.
    temp_ = folder / PathFromUtf8("." + base + "." + RandomName(8) + ".tmp");
    // Not shared for deleting: a clean-up at start-up cannot remove it while this writer runs.
    HANDLE h = tx::Open(temp_, GENERIC_WRITE, CREATE_NEW, FILE_SHARE_READ);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = ::GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return uint32_t(e);
      continue;
    }
    fd_ = ToFd(h);
    if (fd_ < 0) return err::TooManyOpenFiles;
    // path_ is set only after the temp file is open, so Commit renames onto the path this call
    // resolved.
    path_ = path;
    return 0;
  }
  return err::FileExists;
}

// Fails until Open succeeds. It may be called several times, and each call appends to the temp
// file.
uint32_t CReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0) return err::InvalidFunction;
  return WriteAll(ToHandle(fd_), bytes);
}

namespace {

// backup becomes a second name of the file at path (a copy where links are not possible),
// put in place by a rename so it is never seen half made.
uint32_t KeepBackup(const fs::path& path, const fs::path& backup) {
  // A folder at the backup name is refused because the rename cannot replace a folder.
  if (IsFolder(backup)) return err::AlreadyExists;
  const fs::path temp =
      FolderOf(backup) / PathFromUtf8("." + Utf8FromPath(backup.filename()) + "." + RandomName(8) + ".tmp");
  // A hard link costs no space. Because Commit then renames a new file over path instead of
  // writing into it, the link keeps the old content. When linking fails, the file is copied; TRUE
  // makes CopyFileW fail rather than overwrite an existing temp.
  if (!::CreateHardLinkW(temp.c_str(), path.c_str(), nullptr) && !::CopyFileW(path.c_str(), temp.c_str(), TRUE)) {
    uint32_t code = LastError();
    ::DeleteFileW(temp.c_str());
    return code;
  }
  if (!MoveOver(temp, backup)) {
    uint32_t code = LastError();
    ::DeleteFileW(temp.c_str());
    return code;
  }
  return 0;
}

}  // namespace

// For an existing file, Commit flushes and closes the temp file, clears the target's read-only
// bit, makes the backup and renames the temp over the target. A failure before or during the
// rename restores the read-only bit and deletes the temp file, so the target is not replaced. A
// failed backup is kept in backupError_ but does not stop the replace. fd_ ends as -1 in every
// case, so a second Commit returns InvalidFunction.
uint32_t CReplacementFile::Commit() {
  if (fd_ < 0) return err::InvalidFunction;
  uint32_t code = 0;
  if (!::FlushFileBuffers(ToHandle(fd_))) code = LastError();
  // The close result counts only when the flush succeeded, so the first error is the one returned.
  if (_close(fd_) != 0 && !code) code = err::WriteFault;
  fd_ = -1;
  // A read-only or hidden file stays so; the rename cannot go over a read-only file.
  const DWORD keep = mode_ & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (!code && hadFile_ && (mode_ & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesW(path_.c_str(), mode_ & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!code && hadFile_ && !backup_.empty()) backupError_ = KeepBackup(path_, backup_);
  if (!code && !MoveOver(temp_, path_)) code = LastError();
  if (code) {
    if (hadFile_ && (mode_ & FILE_ATTRIBUTE_READONLY)) ::SetFileAttributesW(path_.c_str(), mode_);
    ::DeleteFileW(temp_.c_str());
    return code;
  }
  // The new file was created with normal attributes; the old read-only, hidden and system bits are
  // put back onto it.
  if (hadFile_ && keep) ::SetFileAttributesW(path_.c_str(), keep);
  return 0;
}

// Closes and deletes the temp file. With no replacement open it does nothing, so a second call has
// no effect.
void CReplacementFile::Abandon() {
  if (fd_ < 0) return;
  _close(fd_);
  fd_ = -1;
  ::DeleteFileW(temp_.c_str());
}

// Deletes leftover temp files for base in folder and returns how many were removed. A name must be
// ".<base>." plus 8 characters plus ".tmp": for base "a.txt", ".a.txt.k3x9q0zz.tmp" (7 + 8 + 4 =
// 19 characters) matches. A listing error ends the scan without reporting it.
int CReplacementFile::RemoveAbandoned(const fs::path& folder, const std::string& base) {
  const std::string head = "." + base + ".";
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8FromPath(it->path().filename());
    if (name.size() != head.size() + 8 + 4 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    // A running writer keeps its file open without delete sharing until just before its rename:
    // the delete fails then (the caller's lock covers the rest).
    if (::DeleteFileW(it->path().c_str())) ++removed;
  }
  return removed;
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
  // The mode is widened one byte per character, which holds for the ASCII mode letters.
  std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wmode.c_str());
}

// Each step runs only if the previous one returned 0, so a failed Write never reaches the rename
// and the target keeps its content.
uint32_t WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  CReplacementFile file;
  uint32_t code = file.Open(path);
  if (!code) code = file.Write(bytes);
  if (!code) code = file.Commit();
  return code;
}

uint32_t ReadWholeFile(const fs::path& path, std::string& bytes, uint64_t maxSize) {
  bytes.clear();
  if (path.empty()) return err::PathNotFound;
  HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING);
  // Opening a folder fails; IsFolder turns that failure into AccessDenied instead of the raw
  // error.
  if (h == INVALID_HANDLE_VALUE) return IsFolder(path) ? err::AccessDenied : LastError();
  uint32_t code = ReadAll(h, bytes, maxSize);
  ::CloseHandle(h);
  // A partial read is discarded, so bytes is empty whenever an error is returned.
  if (code) bytes.clear();
  return code;
}

uint32_t CreateFileExclusive(const fs::path& path, std::string_view bytes) {
  if (path.empty()) return err::PathNotFound;
  // CREATE_NEW makes the existence check and the creation one step, so two callers cannot both
  // succeed.
  HANDLE h = Open(path, GENERIC_WRITE, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) {
    uint32_t code = LastError();
    // CREATE_NEW reports a clash as ERROR_FILE_EXISTS, which the Exists check catches; either way
    // the result is err::FileExists.
    return code == ERROR_ALREADY_EXISTS || Exists(path) ? err::FileExists : code;
  }
  uint32_t code = WriteAll(h, bytes);
  ::CloseHandle(h);
  // A half-written file is deleted so that a later exclusive create can use the name again.
  if (code) ::DeleteFileW(path.c_str());
  return code;
}

uint32_t CreateDirectoryExclusive(const fs::path& path) {
  if (path.empty()) return err::PathNotFound;
  if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
  uint32_t code = LastError();
  return code == ERROR_FILE_EXISTS ? err::AlreadyExists : code;
}

uint32_t CreateUniqueFile(const fs::path& folder, std::string_view prefix, std::string_view suffix, fs::path& out) {
  out.clear();
  // Up to 1000 random names are tried. Prefix "up-" and suffix ".tmp" give names such as
  // "up-a1b2c3d4.tmp". A clash tries the next name, and any other error ends the loop.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = folder / PathFromUtf8(std::string(prefix) + RandomName(8) + std::string(suffix));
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
    fs::path candidate = folder / PathFromUtf8(std::string(prefix) + RandomName(8));
    uint32_t code = CreateDirectoryExclusive(candidate);
    if (code == 0) {
      out = candidate;
      return 0;
    }
    if (code != err::AlreadyExists) return code;
  }
  return err::FileExists;
}

// The exclusive lock on path's lock file is held across open, write and close, so appends made
// through this function never interleave. The folder is checked first, so a missing folder gives
// PathNotFound before any lock file is created.
uint32_t AppendFileLocked(const fs::path& path, std::string_view bytes) {
  if (path.empty()) return err::PathNotFound;
  uint32_t code = 0;
  if (!IsFolder(FolderOf(path))) return err::PathNotFound;
  HANDLE lock = TakeFileLock(path, code);
  if (lock == INVALID_HANDLE_VALUE) return code;
  // With only FILE_APPEND_DATA, every write goes to the current end of the file.
  HANDLE h = Open(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    code = LastError();
  } else {
    code = WriteAll(h, bytes);
    ::CloseHandle(h);
  }
  ::CloseHandle(lock);
  return code;
}

// Reads the file under its lock, lets edit change the text, and writes it back with
// WriteFileAtomically only when edit returns true. With createIfMissing, OPEN_ALWAYS creates a
// missing file, which reads as empty content. The lock is held until the rename is done, so a
// second rewrite reads the new content.
uint32_t RewriteFileLocked(const fs::path& path, bool createIfMissing,
                           const std::function<bool(std::string& content)>& edit, uint64_t maxSize) {
  if (path.empty()) return err::PathNotFound;
  if (!IsFolder(FolderOf(path))) return err::PathNotFound;
  if (!createIfMissing && !Exists(path)) return err::FileNotFound;
  uint32_t code = 0;
  HANDLE lock = TakeFileLock(path, code);
  if (lock == INVALID_HANDLE_VALUE) return code;
  std::string content;
  HANDLE h = Open(path, GENERIC_READ, createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    code = LastError();
  } else {
    code = ReadAll(h, content, maxSize);
    ::CloseHandle(h);
  }
  if (!code && edit(content)) code = WriteFileAtomically(path, content);
  ::CloseHandle(lock);  // released only after the new file is in place
  return code;
}

namespace {

// FILETIME counts 100 ns ticks since 1601. Dividing by 10^7 gives seconds, and 11644473600 seconds
// separate 1601 from 1970.
int64_t UnixSeconds(const FILETIME& ft) {
  const int64_t ticks = (int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ticks / 10000000 - 11644473600LL;
}

int64_t UnixNanoseconds(const FILETIME& ft) {
  const int64_t ticks = (int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The same shift as above, expressed in ticks (11644473600 × 10^7), then × 100 to get
  // nanoseconds.
  return (ticks - 116444736000000000LL) * 100;
}

}  // namespace

uint32_t GetOpenFileInfo(std::FILE* file, OpenFileInfo& info) {
  info = {};
  if (!file) return err::InvalidParameter;
  BY_HANDLE_FILE_INFORMATION fi{};
  // Goes from the FILE* to its descriptor and then to its Windows handle; the stream keeps
  // ownership of both.
  if (!::GetFileInformationByHandle(HANDLE(_get_osfhandle(_fileno(file))), &fi)) return LastError();
  info.IsDirectory = (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.Size = (uint64_t(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
  info.Modified = UnixSeconds(fi.ftLastWriteTime);
  return 0;
}

uint32_t GetFileSize(const fs::path& path, uint64_t& size) {
  size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return LastError();
  size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return 0;
}

// Opens with no access rights, only to ask for metadata. The volume serial and the file index
// identify a file across renames, like a device and inode pair. A path that cannot be opened gives
// Exists false.
FileIdentity GetFileIdentity(const fs::path& path) {
  FileIdentity id;
  if (path.empty()) return id;
  HANDLE h = Open(path, 0, OPEN_EXISTING, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION fi{};
  if (::GetFileInformationByHandle(h, &fi)) {
    id.Exists = true;
    id.Device = fi.dwVolumeSerialNumber;
    id.Inode = (uint64_t(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    id.Size = (uint64_t(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
    id.ModifiedNs = UnixNanoseconds(fi.ftLastWriteTime);
  }
  ::CloseHandle(h);
  return id;
}

// Follows at most 40 links, and a relative target is resolved from the folder that holds the link.
// The loop stops at the first path that is not a link, or at a link that cannot be read, and
// returns the path reached.
fs::path FollowLinks(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : (FolderOf(current) / target).lexically_normal();
  }
  return current;
}

CFileLock::~CFileLock() { Unlock(); }

// The lock moves with the descriptor. The moved-from object holds -1, so its destructor releases
// nothing.
CFileLock::CFileLock(CFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Opens or creates lockFile and locks all of it. Any lock held before is released first, even if
// the new lock then fails.
uint32_t CFileLock::Lock(const fs::path& lockFile, Mode mode, bool wait) {
  Unlock();
  if (lockFile.empty()) return err::PathNotFound;
  HANDLE h = Open(lockFile, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  if (!LockHandle(h, mode == Mode::Exclusive, wait)) {
    uint32_t code = LastError();
    ::CloseHandle(h);
    // ERROR_IO_PENDING is reported as LockViolation, the same as a lock held by another process.
    return code == ERROR_IO_PENDING ? err::LockViolation : code;
  }
  fd_ = ToFd(h);
  return fd_ < 0 ? err::TooManyOpenFiles : 0;
}

// Polls a non-blocking lock every 50 ms until timeout and calls onWaiting after each failed try.
// Only lock-held errors are retried. A zero timeout makes one attempt. With ofFileItself, a file
// that disappears ends the wait: FileNotFound when its folder exists, else PathNotFound.
uint32_t CFileLock::LockWithin(const fs::path& file, Mode mode, std::chrono::milliseconds timeout,
                               const std::function<void()>& onWaiting, bool ofFileItself) {
  Unlock();
  if (file.empty()) return err::PathNotFound;
  // The lock of a file itself is its lock file, as for the locked appends and rewrites.
  const fs::path lockFile = ofFileItself ? LockFileFor(file) : file;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ofFileItself && !Exists(file)) return IsFolder(FolderOf(file)) ? err::FileNotFound : err::PathNotFound;
    HANDLE h = Open(lockFile, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    if (LockHandle(h, mode == Mode::Exclusive, false)) {
      fd_ = ToFd(h);
      return fd_ < 0 ? err::TooManyOpenFiles : 0;
    }
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return uint32_t(e);
    if (std::chrono::steady_clock::now() >= deadline) return err::LockViolation;
    if (onWaiting) onWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void CFileLock::Unlock() {
  if (fd_ >= 0) {
    _close(fd_);  // closing the handle releases the lock
    fd_ = -1;
  }
}

}  // namespace tx
