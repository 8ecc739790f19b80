/*
 * Finds or creates the setup's staging folder under the user data folder, inside the company and
 * program folders. Probe sorts each path into absent, folder or other. Any failure goes through
 * Fail, which shows the error code and throws QuietAbort, so the caller gets either a usable
 * folder or no return at all. A setup without a stored name takes the first free "StagingN" and
 * saves it.
 */
#include "posting/Staging.h"

#include <fmt/printf.h>
#include <system_error>

#include "documents/AppData.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Utf8Path.h"
#include "status/Report.h"
#include "status/Services.h"

namespace tx {

namespace fs = std::filesystem;

namespace {

constexpr int MaxStagingNumber = 255;

// Never returns, so each switch case below that calls it needs no break.
[[noreturn]] void Fail(Services& services, uint32_t code) {
  ShowMessage(services, fmt::sprintf("Cannot access staging directory (error code 0x%08X).", code), MbIcon::Error);
  throw QuietAbort{};
}

// What is at path: 0 nothing, 1 a folder, 2 anything else; error set when the test failed.
int Probe(const fs::path& path, uint32_t& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    error = ErrorFromErrno(ec.value());
    return -1;
  }
  if (!fs::exists(st)) return 0;
  return fs::is_directory(st) ? 1 : 2;
}

}  // namespace

fs::path GetStagingDirectory(Services& services, AppData& data) {
  uint32_t error = 0;
  fs::path base = GetUserAppDataFolder(true, &error);
  if (base.empty()) Fail(services, error ? error : err::PathNotFound);
  for (const char* name : {CompanyFolderName, ProgramFolderName}) {
    base /= name;
    switch (Probe(base, error)) {
      // Something other than a folder under that name cannot be used as a parent, hence
      // AlreadyExists.
      case -1: Fail(services, error);
      case 2: Fail(services, err::AlreadyExists);
      case 0:
        // AlreadyExists is tolerated when the folder appears between the probe and the call; the
        // next line then checks that a folder, not a file, stands there.
        if (uint32_t code = CreateDirectoryExclusive(base); code && code != err::AlreadyExists) Fail(services, code);
        if (!fs::is_directory(base)) Fail(services, err::AlreadyExists);
        break;
      default: break;
    }
  }

  bool chosen = false;
  if (data.Setup.StagingDirectoryName.empty()) {
    // Takes the first number with nothing at its path; for example, with Staging1 and Staging2
    // present the name is Staging3.
    for (int n = 1; n <= MaxStagingNumber && !chosen; ++n) {
      const std::string candidate = fmt::format("Staging{}", n);
      const int what = Probe(base / candidate, error);
      if (what < 0) Fail(services, error);
      if (what == 0) {
        data.Setup.StagingDirectoryName = candidate;
        chosen = true;
      }
    }
    if (!chosen) Fail(services, err::AlreadyExists);
  }

  const fs::path path = base / PathFromUtf8(data.Setup.StagingDirectoryName);
  switch (Probe(path, error)) {
    case -1: Fail(services, error);
    case 2: Fail(services, err::AlreadyExists);
    case 0:
      // A creation error is ignored when a folder exists at the path anyway.
      if (uint32_t code = CreateDirectoryExclusive(path); code && !fs::is_directory(path)) Fail(services, code);
      break;
    default: break;
  }
  // The new name is stored only after its folder exists, so later runs reuse the same folder.
  if (chosen) SaveData(services, data);
  return path;
}

}  // namespace tx
