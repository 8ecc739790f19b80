/*
 * Provides the test helpers behind TestEnv. ScopedEnv changes one environment variable and puts
 * back its earlier value or absence on destruction. TempDir makes a unique folder under the temp
 * folder and deletes it with its contents. TestEnv builds a private tree and points HOME, the XDG
 * folders, the program data variables and TMPDIR into it before it builds Profile, Log and the
 * services.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace tx::test {

// old_ is read before the change, so the destructor can restore it; a nullopt value unsets the
// variable.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(GetEnvironmentVariable(name_)) {
  if (value)
    SetEnvironmentVariable(name_, *value);
  else
    UnsetEnvironmentVariable(name_);
}

ScopedEnv::~ScopedEnv() {
  // A variable that was absent before is unset again rather than left set to the test's value.
  if (old_)
    SetEnvironmentVariable(name_, *old_);
  else
    UnsetEnvironmentVariable(name_);
}

TempDir::TempDir(const std::string& prefix) {
  fs::path base = GetTempFolder();
  uint32_t code = CreateUniqueDirectory(base, prefix, path_);
  // A failed creation is a non-fatal test failure; the test goes on with a path that was never
  // made.
  if (code) {
    ADD_FAILURE() << "cannot create a temporary folder in " << base << ": error " << code;
    path_ = base / (prefix + "unusable");
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

fs::path TempDir::Sub(const std::string& name) const {
  fs::path p = path_ / name;
  std::error_code ec;
  // Errors are ignored; the path is returned even when the folder could not be made.
  fs::create_directories(p, ec);
  return p;
}

TestEnv::TestEnv()
    : tmp_("tx-env-"),
      home_("HOME", (tmp_.Path() / "home").string()),
      dataHome_("XDG_DATA_HOME", (tmp_.Path() / "home" / ".local" / "share").string()),
      configHome_("XDG_CONFIG_HOME", (tmp_.Path() / "home" / ".config").string()),
      common_("TABULONIX_COMMON_DATA", (tmp_.Path() / "common").string()),
      userData_("TABULONIX_USER_DATA", (tmp_.Path() / "home" / "AppData").string()),
      tmpdir_("TMPDIR", tmp_.Sub("tmp").string()),
      Profile(CProfile::DefaultPath()),
      Log(GetCommonProgramFolder(true), &Profile),
      Status(&Sink),
      Svc{Log, Status, Ui, Profile} {
  // HOME only names this folder, so it is created here.
  tmp_.Sub("home");
  ConnectLastStatus(Log, Status);
}

TestEnv::~TestEnv() = default;

fs::path TestEnv::WriteFile(const std::string& relative, const std::string& bytes) const {
  fs::path p = Root() / relative;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  uint32_t code = WriteFileAtomically(p, bytes);
  if (code) ADD_FAILURE() << "cannot write " << p << ": error " << code;
  return p;
}

std::string TestEnv::ReadFile(const fs::path& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

std::string TestEnv::LogText() const { return ReadFile(Log.GetPath()); }

std::vector<std::string> TestEnv::LogLines() const {
  std::vector<std::string> lines;
  const std::string text = LogText();
  size_t pos = 0;
  // "a\r\nb\n" gives "a" and "b": a final newline adds no empty line, and a last line without one
  // is still kept.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(StripDate(line));
    pos = end + 1;
  }
  return lines;
}

// Only the bracket, space and colon positions are checked; everything after the 26th character, a
// leading space included, is kept.
std::string TestEnv::StripDate(const std::string& line) {
  // "[%c]" of the "C" locale: "[Www Mmm dd hh:mm:ss yyyy]", 26 characters.
  if (line.size() >= 26 && line[0] == '[' && line[25] == ']' && line[4] == ' ' && line[8] == ' ' && line[14] == ':' &&
      line[17] == ':')
    return line.substr(26);
  return line;
}

}  // namespace tx::test
