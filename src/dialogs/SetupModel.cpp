/*
 * Applies the sheet's edited copies to the setup record row by row from the SetupFields() table,
 * with one logfile line per changed field through LogChange. The constructor copies the record
 * into Values and sets the password box's start text to StoredPasswordText when a password is
 * stored, so Apply can detect an edit by comparing against that start. Apply walks the rows in
 * sheet order. The FtpServer row also works out the BridgeWebs flag again, and the FtpUser row
 * runs the password step. A save runs through the hooks once any change was counted.
 */
#include "dialogs/SetupModel.h"

#include <fmt/printf.h>
#include <algorithm>

#include "dialogs/SetupFields.h"
#include "log/Logfile.h"
#include "platform/AsciiText.h"
#include "platform/LocalTime.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace tx {

namespace {

// Gives each row's LogLine format the argument types it expects: strings for text, times formatted
// with the row's TimeLogFormat, numbers as they stand, and flags as an int 0 or 1 from FlagOn,
// which already takes Inverse into account.
void LogChange(CLogfile& log, const SetupField& f, const CSetup& was, const CSetup& now) {
  switch (f.Kind) {
    case SetupFieldKind::Text: log.Printf(f.LogLine, was.*f.Text, now.*f.Text); break;
    case SetupFieldKind::Time:
      log.Printf(f.LogLine, FormatLocalTime(was.*f.Time, f.TimeLogFormat),
                 FormatLocalTime(now.*f.Time, f.TimeLogFormat));
      break;
    case SetupFieldKind::Number: log.Printf(f.LogLine, was.*f.Number, now.*f.Number); break;
    case SetupFieldKind::Flag: log.Printf(f.LogLine, int(f.FlagOn(was)), int(f.FlagOn(now))); break;
  }
}

}  // namespace

// Only the copy gets now for a PostFilesModifiedAfter of 0; the record keeps 0 until Apply copies
// the field.
CSetupModel::CSetupModel(const CSetup& setup, int64_t now) : Values(setup) {
  if (Values.PostFilesModifiedAfter == 0) Values.PostFilesModifiedAfter = now;
  // With no stored password the start text stays empty; otherwise it is StoredPasswordText, so a
  // box left untouched compares equal in Apply and nothing is encrypted.
  if (!setup.FtpPassword.empty()) passwordStart_ = StoredPasswordText;
  Password = passwordStart_;
}

// Zeroes the password characters before the string's memory is released.
CSetupModel::~CSetupModel() { std::fill(Password.begin(), Password.end(), '\0'); }

std::vector<std::string> CSetupModel::FieldNames() {
  std::vector<std::string> names;
  for (const SetupField& f : SetupFields()) names.emplace_back(f.Name);
  return names;
}

std::string CSetupModel::GetByName(const CSetup& setup, const std::string& name) {
  const SetupField* f = FindSetupField(name);
  return f ? f->Get(setup) : std::string();
}

// A table row wins; a name of FtpPassword reaches its own message only when no row has that name,
// and any other unmatched name is reported as unknown.
bool CSetupModel::SetByName(const std::string& name, const std::string& value, std::string& error) {
  if (const SetupField* f = FindSetupField(name)) return f->Set(Values, value, error);
  if (name == "FtpPassword") {
    error = "FtpPassword: use 'setup password' (read without echo)";
    return false;
  }
  error = fmt::sprintf("unknown setup field '%s'", name);
  return false;
}

// Changes counts each copied field, a changed Website URL, a changed BridgeWebs flag and a newly
// stored password block; a password that fails to encrypt clears the stored block without
// counting.
int CSetupModel::Apply(Services& svc, CSetup& setup, const CSetupApplyHooks& hooks) {
  int changes = 0;
  CLogfile& log = svc.Log;
  // The password box: protected when it changed, then wiped either way.
  auto password = [&] {
    if (Password != passwordStart_) {
      log.Write("Setup FTP: FTP Password changed\n");
      std::vector<uint8_t> block;
      uint32_t error = 0;
      // A missing Encrypt hook counts as a failure with error 0 and takes the message branch.
      if (hooks.Encrypt && hooks.Encrypt(Password, block, error)) {
        setup.FtpPassword = std::move(block);
        setup.FtpPasswordScheme = hooks.MachinePasswordScheme;
        ++changes;
      } else {
        setup.FtpPassword.clear();
        if (error)
          ReportSystemError(svc, error, "CTabulonixApp::OnSetupSetup: CTabulonixApp::Encrypt");
        else
          ShowMessage(svc, "Unable to save password: encryption problem", MbIcon::Information);
      }
    }
    // Runs whether or not the text changed, so the plain text is wiped once the FtpUser row is
    // reached.
    std::fill(Password.begin(), Password.end(), '\0');
    Password.clear();
  };
  const CSetup& v = Values;
  for (const SetupField& f : SetupFields()) {
    // The Website URL row skips Equal and Copy because it compares without letter case, e.g.
    // retyping the stored URL in capitals copies and logs nothing.
    if (f.Text == &CSetup::WebsiteUrl) {
      // A change of letter case alone is no change; a new site has no local index yet.
      if (!EqualNoCase(setup.WebsiteUrl, v.WebsiteUrl)) {
        LogChange(log, f, setup, v);
        setup.WebsiteUrl = v.WebsiteUrl;
        if (hooks.ClearIndexCreated) hooks.ClearIndexCreated();
        ++changes;
      }
      continue;
    }
    if (!f.Equal(setup, v)) {
      LogChange(log, f, setup, v);
      f.Copy(setup, v);
      ++changes;
    }
    // Comes after the FtpServer copy, so ServerIsBridgeWebs sees the new server name; was is the
    // stored flag.
    if (f.Text == &CSetup::FtpServer) {
      bool was = setup.IsBridgeWebs();
      bool now = setup.ServerIsBridgeWebs();
      if (was != now) {
        log.Printf("Setup FTP: (BridgeWebs?) [%d]->[%d]\n", int(was), int(now));
        setup.SetFlag(setupflag::IsBridgeWebs, now);
        ++changes;
      }
    } else if (f.Text == &CSetup::FtpUser) {
      password();
    }
  }

  // The save and its status lines happen only after a change; a missing or failing SaveData hook
  // is reported as NOT saved.
  if (changes > 0) {
    svc.Status.SendStatus("Setup: Saving changes");
    bool saved = hooks.SaveData && hooks.SaveData();
    std::string result = fmt::sprintf("Setup: Changes %ssaved", saved ? "" : "NOT ");
    svc.Status.SendStatus(result);
    log.Printf("%s\n", result);
  }
  return changes;
}

}  // namespace tx
