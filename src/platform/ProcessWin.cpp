/*
 * Starts programs on Windows through CreateProcessW. Each started program's process handle is kept
 * in a locked map keyed by process id, as CProcess stores only the id. StartProcess and
 * StartCommandLine resolve the program with FindProgramOnPath, which tries the executable's own
 * folder and then PATH, adding PATHEXT extensions. Start then prepares redirected standard handles
 * and an optional environment block and launches the program. Wait and Terminate fetch the handle
 * from the map, and Detach closes it and removes the entry while the program keeps running.
 */
#include "platform/Process.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/AsciiText.h"
#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "platform/WideText.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

// The process handles of the started programs, by process id: the handle keeps the id from
// being reused and gives the exit code.
std::mutex gHandlesLock;
// Entries are added by Start and removed, with the handle closed, only by Forget, which Detach
// calls.
std::map<int, HANDLE> gHandles;

// The handle is used after the lock is released; it stays open until Forget closes it for this
// pid.
HANDLE HandleOf(int pid) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  auto it = gHandles.find(pid);
  return it == gHandles.end() ? nullptr : it->second;
}

void Forget(int pid) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  auto it = gHandles.find(pid);
  if (it != gHandles.end()) {
    ::CloseHandle(it->second);
    gHandles.erase(it);
  }
}

bool IsFile(const fs::path& p) {
  DWORD a = ::GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A colon counts too, so a drive-relative name such as "C:tool" is a path, not a PATH search.
bool HasSeparator(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// p itself, or p with one of the extensions of PATHEXT when it has none.
fs::path WithProgramExtension(const fs::path& p) {
  // A file with an extension is used as it is. Otherwise each PATHEXT extension is lowercased and
  // appended in order, e.g. "tool" tries "tool.com" then "tool.exe", and an existing file without
  // extension is the last resort.
  if (IsFile(p) && p.has_extension()) return p;
  std::string exts = GetEnvironmentVariable("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  size_t start = 0;
  for (;;) {
    size_t end = exts.find(';', start);
    std::string ext = exts.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!ext.empty()) {
      fs::path candidate = p;
      candidate += PathFromUtf8(AsciiLower(ext));
      if (IsFile(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return IsFile(p) ? p : fs::path();
}

HANDLE OpenOutput(const fs::path& p, SECURITY_ATTRIBUTES& inherit) {
  return ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program's environment with the extra variables added or replaced, sorted by name without
// regard to case as CreateProcessW expects.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) entries.emplace_back(e);
    ::FreeEnvironmentStringsW(block);
  }
  auto nameOf = [](const std::wstring& entry) {
    // Entries such as "=C:=C:\folder" start with '='.
    size_t eq = entry.find(L'=', 1);
    return AsciiUpper(Utf8FromWide(entry.substr(0, eq)));
  };
  for (const auto& [k, v] : extra) {
    const std::string key = AsciiUpper(k);
    // Names compare in upper case, so an extra "path" replaces an existing "Path"; the new entry
    // keeps the caller's spelling.
    std::erase_if(entries, [&](const std::wstring& e) { return nameOf(e) == key; });
    entries.push_back(WideFromUtf8(k + "=" + v));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const std::wstring& a, const std::wstring& b) { return nameOf(a) < nameOf(b); });
  std::wstring block;
  for (const std::wstring& e : entries) {
    block += e;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// Starts the program named by argv0 (found already) with the command line as given.
uint32_t Start(const fs::path& program, const std::wstring& commandLine, const ProcessOptions& options,
               CProcess& process, int& pid) {
  if (!options.WorkDir.empty()) {
    DWORD a = ::GetFileAttributesW(options.WorkDir.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return err::DirectoryInvalid;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in = nullptr, out = nullptr, errOut = nullptr;
  auto closeAll = [&] {
    for (HANDLE h : {in, out, errOut})
      if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  };
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  si.wShowWindow = SW_HIDE;
  // Any redirection sets STARTF_USESTDHANDLES, which takes all three handles from si, so the ones
  // not redirected are filled with inheritable copies of the caller's.
  const bool redirect = options.NullStdIn || !options.StdOutFile.empty() || !options.StdErrFile.empty();
  if (redirect) {
    in = options.NullStdIn ? ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                           OPEN_EXISTING, 0, nullptr)
                           : nullptr;
    // Failure is INVALID_HANDLE_VALUE, reset to null so closeAll skips it; nothing else is open
    // yet.
    if (in == INVALID_HANDLE_VALUE) {
      in = nullptr;
      return ::GetLastError();
    }
    if (!options.StdOutFile.empty() && (out = OpenOutput(options.StdOutFile, inherit)) == INVALID_HANDLE_VALUE) {
      uint32_t code = ::GetLastError();
      out = nullptr;
      closeAll();
      return code;
    }
    const bool errToOut = !options.StdErrFile.empty() && options.StdErrFile == options.StdOutFile;
    if (!options.StdErrFile.empty() && !errToOut &&
        (errOut = OpenOutput(options.StdErrFile, inherit)) == INVALID_HANDLE_VALUE) {
      uint32_t code = ::GetLastError();
      errOut = nullptr;
      closeAll();
      return code;
    }
    si.dwFlags |= STARTF_USESTDHANDLES;
    // Handles not redirected are the caller's own, made inheritable copies of.
    auto own = [&](DWORD which) {
      HANDLE h = ::GetStdHandle(which), copy = nullptr;
      if (h && h != INVALID_HANDLE_VALUE)
        ::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
      return copy;
    };
    if (!in) in = own(STD_INPUT_HANDLE);
    if (!out) out = own(STD_OUTPUT_HANDLE);
    // With errToOut no stderr file was opened, so stderr takes stdout's place: below, a duplicate
    // of the opened stdout file replaces this copy of the caller's stdout.
    if (!errOut) errOut = errToOut ? own(STD_OUTPUT_HANDLE) : own(STD_ERROR_HANDLE);
    if (errToOut && out) {
      if (errOut) ::CloseHandle(errOut);
      errOut = nullptr;
      ::DuplicateHandle(::GetCurrentProcess(), out, ::GetCurrentProcess(), &errOut, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = errOut;
  }
  std::wstring environment;
  if (!options.ExtraEnvironment.empty()) environment = EnvironmentBlock(options.ExtraEnvironment);
  std::wstring line = commandLine;  // CreateProcessW may write into it
  PROCESS_INFORMATION pi{};
  // Handles are inherited only when redirecting. CREATE_NO_WINDOW keeps a console program from
  // opening a console window, and CREATE_UNICODE_ENVIRONMENT matches the wide block.
  BOOL ok = ::CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr,
                             redirect ? TRUE : FALSE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                             environment.empty() ? nullptr : environment.data(),
                             options.WorkDir.empty() ? nullptr : options.WorkDir.c_str(), &si, &pi);
  uint32_t code = ok ? 0 : ::GetLastError();
  // The child holds its own copies of inherited handles, so the parent's are closed whether or not
  // the start succeeded.
  closeAll();
  // A failure that left no last error is still reported, as GenFailure.
  if (!ok) return code ? code : err::GenFailure;
  ::CloseHandle(pi.hThread);
  {
    std::lock_guard<std::mutex> guard(gHandlesLock);
    gHandles[int(pi.dwProcessId)] = pi.hProcess;
  }
  pid = int(pi.dwProcessId);
  (void)process;
  return 0;
}

}  // namespace

fs::path FindProgramOnPath(std::string_view name) {
  if (name.empty()) return {};
  // A name with a separator or drive is resolved only as a path, never searched on PATH.
  if (HasSeparator(name)) return WithProgramExtension(PathFromUtf8(name));
  std::string path = GetEnvironmentVariable("PATH").value_or("");
  // The program's own folder first, as the system looks there first too.
  fs::path own = GetOwnExecutablePath().parent_path();
  std::vector<fs::path> folders;
  if (!own.empty()) folders.push_back(own);
  size_t start = 0;
  for (;;) {
    size_t end = path.find(';', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Quoted PATH entries such as "\"C:\Tools\"" lose their quotes; empty ones are skipped.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) folders.push_back(PathFromUtf8(dir));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const fs::path& folder : folders) {
    fs::path found = WithProgramExtension(folder / PathFromUtf8(name));
    if (!found.empty()) return found;
  }
  return {};
}

fs::path GetOwnExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // When the path does not fit, the call truncates and returns the buffer size, so the buffer
    // doubles and the call repeats: 260, 520, 1040 units and so on.
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return fs::path(buf.substr(0, n));
    buf.resize(buf.size() * 2);
  }
}

CProcess::~CProcess() { Detach(); }

CProcess::CProcess(CProcess&& o) noexcept : pid_(o.pid_), finished_(o.finished_), exitCode_(o.exitCode_) {
  o.pid_ = -1;
}

CProcess& CProcess::operator=(CProcess&& o) noexcept {
  if (this != &o) {
    Detach();
    pid_ = o.pid_;
    finished_ = o.finished_;
    exitCode_ = o.exitCode_;
    o.pid_ = -1;
  }
  return *this;
}

void CProcess::Detach() {
  // Forget closes the handle, after which the id may be reused; the program itself keeps running.
  if (pid_ > 0) Forget(pid_);
  pid_ = -1;
  finished_ = false;
  exitCode_ = 0;
}

WaitResult CProcess::Wait(int timeoutMs) {
  if (pid_ <= 0) return {};
  if (finished_) return {true, exitCode_};
  HANDLE h = HandleOf(pid_);
  // No handle means the program was never recorded or was forgotten; it reads as not finished.
  if (!h) return {};
  DWORD r = ::WaitForSingleObject(h, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
  if (r != WAIT_OBJECT_0) return {};
  DWORD code = 0;
  ::GetExitCodeProcess(h, &code);
  finished_ = true;
  exitCode_ = uint32_t(code);
  return {true, exitCode_};
}

bool CProcess::Terminate(bool /*force*/) {
  if (pid_ <= 0 || finished_) return false;
  HANDLE h = HandleOf(pid_);
  // Windows has no polite request for a program without a window: it is ended at once.
  return h && ::TerminateProcess(h, 1) != 0;
}

uint32_t StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options, CProcess& process) {
  process.Detach();
  if (argv.empty() || argv[0].empty()) return err::InvalidParameter;
  fs::path program = FindProgramOnPath(argv[0]);
  if (program.empty()) {
    // Without a separator the PATH search failed. With one, an existing path that was rejected is
    // a folder, and a missing one gives the system's error.
    if (!HasSeparator(argv[0])) return err::FileNotFound;
    DWORD a = ::GetFileAttributesW(PathFromUtf8(argv[0]).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    return err::AccessDenied;  // a folder
  }
  // The resolved full path stands in for argv[0], and every argument is quoted so the child's
  // Windows-style parsing gives argv back.
  std::string line = QuoteWindowsArgument(Utf8FromPath(program));
  for (size_t i = 1; i < argv.size(); ++i) line += " " + QuoteWindowsArgument(argv[i]);
  int pid = -1;
  uint32_t code = Start(program, WideFromUtf8(line), options, process, pid);
  if (code) return code;
  process.pid_ = pid;
  process.finished_ = false;
  process.exitCode_ = 0;
  return 0;
}

uint32_t StartProcess(const std::vector<std::string>& argv, const fs::path& workDir, CProcess& process) {
  ProcessOptions options;
  options.WorkDir = workDir;
  return StartProcess(argv, options, process);
}

// The command line goes to the program as it was written; only the program is looked up.
uint32_t StartCommandLine(std::string_view commandLine, const ProcessOptions& options, CProcess& process) {
  process.Detach();
  std::vector<std::string> argv = SplitWindowsCommandLine(commandLine);
  if (argv.empty() || argv[0].empty()) return err::InvalidParameter;
  fs::path program = FindProgramOnPath(argv[0]);
  // This does not tell a folder from a missing path: any separator path left unresolved gives
  // PathNotFound.
  if (program.empty()) return HasSeparator(argv[0]) ? err::PathNotFound : err::FileNotFound;
  int pid = -1;
  // CreateProcessW gets the resolved program as the module and the caller's line unchanged, so the
  // line's first argument need not be the full path.
  uint32_t code = Start(program, WideFromUtf8(commandLine), options, process, pid);
  if (code) return code;
  process.pid_ = pid;
  process.finished_ = false;
  process.exitCode_ = 0;
  return 0;
}

}  // namespace tx
