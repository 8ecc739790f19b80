#include "platform/Folders.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

// An absolute path from the variable, or empty (unset, empty or relative values do not count).
fs::path AbsoluteFromEnv(const char* name) {
  auto v = GetEnvironmentVariable(name);
  if (!v || v->empty()) return {};
  fs::path p = PathFromUtf8(*v);
  return p.is_absolute() ? p : fs::path();
}

fs::path KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* text = nullptr;
  fs::path p;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text)) && text) p = fs::path(text);
  ::CoTaskMemFree(text);
  return p;
}

fs::path Resolve(fs::path folder, bool create, uint32_t* error) {
  uint32_t code = folder.empty() ? err::PathNotFound : 0;
  if (!code && create) code = CreateFolders(folder);
  if (error) *error = code;
  return code ? fs::path() : folder;
}

}  // namespace

fs::path GetDocumentsFolder() { return KnownFolder(FOLDERID_Documents); }

uint32_t CreateFolders(const fs::path& folder) {
  if (folder.empty()) return err::PathNotFound;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder)) return 0;
  // A name on the way that is a file, a drive that does not exist, a denied folder.
  DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return err::AlreadyExists;
  if (ec && ec.category() == std::generic_category()) return ErrorFromErrno(ec.value());
  if (ec) return uint32_t(ec.value());
  return err::PathNotFound;
}

// The common folder is ProgramData, shared by every user of the computer, as the data files
// (upload history, logfile) are; TABULONIX_COMMON_DATA moves it (tests, portable use).
fs::path GetCommonAppDataFolder(bool create, uint32_t* error) {
  fs::path p = AbsoluteFromEnv("TABULONIX_COMMON_DATA");
  if (p.empty()) p = KnownFolder(FOLDERID_ProgramData);
  return Resolve(p, create, error);
}

namespace {
// TABULONIX_USER_DATA moves the user's own folder (tests, portable use); the settings then
// live in a file there instead of the registry.
fs::path UserFolder() {
  fs::path p = AbsoluteFromEnv("TABULONIX_USER_DATA");
  return p.empty() ? KnownFolder(FOLDERID_RoamingAppData) : p;
}
}  // namespace

fs::path GetUserAppDataFolder(bool create, uint32_t* error) { return Resolve(UserFolder(), create, error); }

fs::path GetConfigFolder(bool create, uint32_t* error) { return Resolve(UserFolder(), create, error); }

fs::path GetTempFolder() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
  fs::path p(std::wstring(buf, n));
  // Without the final separator, as on the other systems.
  return p.has_filename() ? p : p.parent_path();
}

fs::path GetProgramSubfolder(const fs::path& base, bool create, uint32_t* error) {
  if (base.empty()) {
    if (error) *error = err::PathNotFound;
    return {};
  }
  return Resolve(base / CompanyFolderName / ProgramFolderName, create, error);
}

fs::path GetCommonProgramFolder(bool create, uint32_t* error) {
  return GetProgramSubfolder(GetCommonAppDataFolder(create, error), create, error);
}

fs::path GetUserProgramFolder(bool create, uint32_t* error) {
  return GetProgramSubfolder(GetUserAppDataFolder(create, error), create, error);
}

}  // namespace tx
