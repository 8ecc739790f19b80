/*
 * Reads inputs and writes outputs for the tool, turning each failure into a Failure with a message
 * that names the file. ReadWholeFile reads an input in chunks up to a size cap. OutputSet writes
 * each output to a temporary file beside its target and renames them all at Commit. Its destructor
 * deletes leftover temporary files and, unless committed, any folders it made that are still
 * empty. PathFromUtf8 and ProgramArguments keep names as UTF-8 text on both platforms.
 */
#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace dw {
namespace fs = std::filesystem;

namespace {
// fopen with the path's own characters (wide on Windows, where a narrow name uses the code page).
std::FILE* OpenPath(const fs::path& path, const char* mode) {
#ifdef _WIN32
  // The mode is widened one char at a time, which suits its plain letters such as "rb".
  const std::wstring wmode(mode, mode + std::strlen(mode));
  return _wfopen(path.c_str(), wmode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}
}  // namespace

std::string DescribeError(int errnoValue) { return std::generic_category().message(errnoValue); }

std::string ReadWholeFile(const fs::path& path, const std::string& what, ExitCode code, size_t maxBytes) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // A failed status query and a missing file give the same "Cannot find" message.
  if (ec || !fs::exists(st)) throw Failure(code, fmt::format("Cannot find the {}.", what));
  if (fs::is_directory(st)) throw Failure(code, fmt::format("The {} is a folder, not a file.", what));
  // errno is cleared so the message reports the cause set by the open rather than an older value.
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenPath(path, "rb"), &std::fclose);
  if (!f) throw Failure(code, fmt::format("Cannot open the {}: {}.", what, DescribeError(errno)));
  std::string data;
  char buf[65536];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f.get());
    data.append(buf, n);
    // The cap is checked after each chunk, so at most maxBytes plus one buffer is held. The limit
    // is shown in whole MB, rounded down: 8388608 bytes shows as "more than 8 MB".
    if (data.size() > maxBytes)
      throw Failure(code, fmt::format("The {} is too large (more than {} MB).", what, maxBytes >> 20));
    // A short read ends the loop at end of file or on an error; ferror below tells the two apart.
    if (n < sizeof buf) break;
  }
  if (std::ferror(f.get())) throw Failure(code, fmt::format("Cannot read the {}: {}.", what, DescribeError(errno)));
  return data;
}

OutputSet::~OutputSet() {
  std::error_code ec;
  // Commit empties items_, so after success nothing is left to delete. After a failed Commit,
  // temporary files already renamed are gone and their removal fails quietly through ec.
  for (const Item& item : items_) fs::remove(item.Temp, ec);
  if (!committed_)
    for (auto it = madeDirs_.rbegin(); it != madeDirs_.rend(); ++it)
      if (fs::is_empty(*it, ec)) fs::remove(*it, ec);
}

void OutputSet::AddDirectory(const fs::path& dir) {
  std::error_code ec;
  // A folder that already exists is neither made nor recorded, so it is never removed.
  if (fs::is_directory(dir, ec)) return;
  // A bare name has an empty parent, so the current folder "." is checked instead.
  const fs::path parent = dir.parent_path().empty() ? fs::path(".") : dir.parent_path();
  if (!fs::is_directory(parent, ec))
    throw Failure(ExitCode::Output, fmt::format("Cannot make the folder \"{}\": the folder \"{}\" does not exist.",
                                                dir.string(), parent.string()));
  if (fs::exists(dir, ec))
    throw Failure(ExitCode::Output,
                  fmt::format("Cannot make the folder \"{}\": a file of that name exists.", dir.string()));
  fs::create_directory(dir, ec);
  if (ec)
    throw Failure(ExitCode::Output, fmt::format("Cannot make the folder \"{}\": {}.", dir.string(), ec.message()));
  madeDirs_.push_back(dir);
}

void OutputSet::Add(const fs::path& target, const std::string& bytes) {
  std::error_code ec;
  if (fs::is_directory(target, ec))
    throw Failure(ExitCode::Output, fmt::format("Cannot write \"{}\": a folder of that name exists.", target.string()));
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (!fs::is_directory(parent, ec))
    throw Failure(ExitCode::Output, fmt::format("Cannot write \"{}\": the folder \"{}\" does not exist.",
                                                target.string(), parent.string()));
  // The temporary file sits in the target's own folder so that the final rename stays on one
  // file system.
  fs::path temp = target;
  // The suffix carries the item count, so "page.htm" becomes "page.htm.dw0.tmp" and outputs added
  // later get distinct temporary names.
  temp += fmt::format(".dw{}.tmp", items_.size());
  errno = 0;
  std::FILE* f = OpenPath(temp, "wb");
  if (!f)
    throw Failure(ExitCode::Output, fmt::format("Cannot write \"{}\": {}.", target.string(), DescribeError(errno)));
  // The item is recorded before writing, so even a failed write's temporary file is deleted by the
  // destructor.
  items_.push_back({target, temp});
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fwrite's errno is saved before fclose can change it. If the write succeeded but the close
  // failed, the close's errno is reported instead.
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!closed && wrote) err = errno;
  if (!wrote || !closed)
    throw Failure(ExitCode::Output, fmt::format("Cannot write \"{}\": {}.", target.string(), DescribeError(err)));
}

void OutputSet::Commit() {
  std::error_code ec;
  for (const Item& item : items_) {
    // Targets are replaced in order. If one rename fails, the earlier ones stay in place, the rest
    // are deleted by the destructor, and committed_ stays false.
    fs::rename(item.Temp, item.Target, ec);
    if (ec)
      throw Failure(ExitCode::Output, fmt::format("Cannot write \"{}\": {}.", item.Target.string(), ec.message()));
  }
  items_.clear();
  committed_ = true;
}

fs::path PathFromUtf8(const std::string& text) {
  // Reading the bytes as char8_t makes the path decode them as UTF-8 rather than in the local code
  // page.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide) {
    std::vector<std::string> args;
    // Index 0 is the program itself and is skipped, as argv[0] is below.
    for (int i = 1; i < count; ++i) {
      // The size n counts the terminating null, so the string gets n - 1 characters and an empty
      // argument stays empty.
      const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string arg(n > 0 ? size_t(n - 1) : 0, '\0');
      if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
      args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    return args;
  }
#endif
  // Used when not on Windows, or when the wide command line cannot be split; it skips argv[0] when
  // present.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace dw
