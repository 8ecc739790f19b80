/*
 * Finds the program's data, config, documents and temporary folders on Unix-like systems from
 * XDG-style variables. When a variable is not set, the home folder is used, taken from HOME or
 * else the password database. Each function that returns a path gives an empty path on failure.
 * Those that take create make the folder first and report through the optional error pointer via
 * Resolve.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/Environment.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

// An absolute path from the variable, or empty (unset, empty or relative values do not count).
fs::path AbsoluteFromEnv(const char* name) {
  auto v = GetEnvironmentVariable(name);
  if (!v || v->empty() || (*v)[0] != '/') return {};
  return fs::path(*v);
}

fs::path HomeFolder() {
  fs::path home = AbsoluteFromEnv("HOME");
  if (!home.empty()) return home;
  // No HOME: the password database still knows the user's home.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no fixed limit; 16384 bytes are used then.
  std::vector<char> buf(size > 0 ? size_t(size) : 16384);
  passwd pw{};
  passwd* result = nullptr;
  // Only an absolute home directory counts, the same rule that applies to the variables.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return fs::path(result->pw_dir);
  return {};
}

}  // namespace

fs::path GetDocumentsFolder() {
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  std::error_code ec;
  return fs::is_directory(home / "Documents", ec) ? home / "Documents" : home;
}

namespace {

// An empty folder gives PathNotFound. With create, a folder that cannot be made also gives an
// empty path. *error is written whenever a pointer is given, and 0 means success.
fs::path Resolve(fs::path folder, bool create, uint32_t* error) {
  uint32_t code = folder.empty() ? err::PathNotFound : 0;
  if (!code && create) code = CreateFolders(folder);
  if (error) *error = code;
  return code ? fs::path() : folder;
}

fs::path DataHome() {
  fs::path p = AbsoluteFromEnv("XDG_DATA_HOME");
  if (!p.empty()) return p;
  fs::path home = HomeFolder();
  return home.empty() ? fs::path() : home / ".local" / "share";
}

}  // namespace

uint32_t CreateFolders(const fs::path& folder) {
  if (folder.empty()) return err::PathNotFound;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Success is judged by the result, not by ec, so a folder that already existed, or was made by
  // another process meanwhile, gives 0.
  if (fs::is_directory(folder)) return 0;
  if (ec) return ErrorFromErrno(ec.value());
  return err::PathNotFound;
}

fs::path GetCommonAppDataFolder(bool create, uint32_t* error) {
  fs::path p = AbsoluteFromEnv("TABULONIX_COMMON_DATA");
  if (p.empty()) p = DataHome();
  return Resolve(p, create, error);
}

fs::path GetUserAppDataFolder(bool create, uint32_t* error) { return Resolve(DataHome(), create, error); }

fs::path GetConfigFolder(bool create, uint32_t* error) {
  fs::path p = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (p.empty()) {
    fs::path home = HomeFolder();
    if (!home.empty()) p = home / ".config";
  }
  return Resolve(p, create, error);
}

fs::path GetTempFolder() {
  fs::path p = AbsoluteFromEnv("TMPDIR");
  return p.empty() ? fs::path("/tmp") : p;
}

fs::path GetProgramSubfolder(const fs::path& base, bool create, uint32_t* error) {
  if (base.empty()) {
    if (error) *error = err::PathNotFound;
    return {};
  }
  return Resolve(base / CompanyFolderName / ProgramFolderName, create, error);
}

fs::path GetCommonProgramFolder(bool create, uint32_t* error) {
  // The base folder is resolved (and created) first. The subfolder step then overwrites *error,
  // giving PathNotFound when the base came back empty.
  return GetProgramSubfolder(GetCommonAppDataFolder(create, error), create, error);
}

fs::path GetUserProgramFolder(bool create, uint32_t* error) {
  return GetProgramSubfolder(GetUserAppDataFolder(create, error), create, error);
}

}  // namespace tx
