#pragma once
// What the core asks of a front end. The desktop and the terminal front end implement IUi;
// tests use CRecordingUi (testing/RecordingUi.h). New questions are added as virtual members with a default answer,
// so a front end that does not know a question yet still builds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tx {

class CIdentifyValues;
class CWirelessDialogModel;

// ---- score: questions about score files
// An open-file dialog. Filter is "Text|*.ext|...||"; FilterIndex is 1-based (0: the dialog's
// own default).
struct FileDialogRequest {
  std::string Title;
  std::string InitialFolder;
  std::string InitialName;
  std::string Filter;
  int FilterIndex = 0;
  std::string DefaultExtension;
  bool MultiSelect = false;
};
struct FileDialogResult {
  bool Ok = false;
  std::vector<std::string> Paths;  // full paths, in the order the user chose them
  int FilterIndex = 0;             // the filter entry in use when the dialog closed
};
// The Yes / Yes to All / No / Cancel question; values are the buttons' control ids.
enum class PostAnywayAnswer : int { Yes = 6, YesToAll = 1088, No = 7, Cancel = 2 };
// The Identify Score File dialog's endings.
enum class IdentifyAnswer : int { Ok = 1, Skip = 1088, Cancel = 2 };
// The wireless database dialog's endings.
enum class WirelessAnswer : int { TryAgain = 1, OmitData = 2 };
class CConfirmModel;
// ---- transfer: a server certificate that did not verify
struct CertificateQuestion {
  std::string Host;  // as the setup names it, e.g. "ftps://ftp.example.org"
  std::string Subject;
  std::string Issuer;
  std::string ValidFrom;
  std::string ValidUntil;
  std::string Fingerprint;  // SHA-256, "AB:CD:..."
  std::string Problem;      // why it did not verify
  // The fingerprint trusted before for this host; set when the certificate has changed.
  std::string PreviousFingerprint;
};
// The question as one text, the same in every front end.
std::string CertificateQuestionText(const CertificateQuestion& question);
// ---- transfer: the host key of an SSH (sftp://) server not trusted yet
struct HostKeyQuestion {
  std::string Host;         // as the setup names it, e.g. "sftp://files.example.org"
  std::string KeyType;      // e.g. "ssh-ed25519"
  std::string Fingerprint;  // "SHA256:" and the digest in base64, as ssh-keygen -l shows it
  // The fingerprint trusted before for this host; set when the key has changed.
  std::string PreviousFingerprint;
};
std::string HostKeyQuestionText(const HostKeyQuestion& question);
// Host key fingerprints compare exactly (base64 is case-sensitive), with or without "SHA256:"
// and base64 padding; an empty one matches nothing.
bool SameHostKeyFingerprint(const std::string& a, const std::string& b);
// Fingerprints compare without regard to case or separators; an empty one matches nothing.
bool SameFingerprint(const std::string& a, const std::string& b);
// ---- history: how the Confirm Posting dialog ended
enum class ConfirmAnswer { Ok = 1, Cancel = 2 };

enum class MbIcon { None, Error, Warning, Information, Question };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MbAnswer { None, Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The buttons of a box in their order on screen, e.g. YesNoCancel -> Yes, No, Cancel.
std::vector<MbAnswer> ButtonAnswers(MbButtons buttons);
// The answer of the button at defaultButton (0 = first); the first button when out of range.
MbAnswer DefaultAnswer(MbButtons buttons, int defaultButton);
// "Ok", "Cancel", ... for logs and test messages.
const char* AnswerName(MbAnswer answer);

class IUi {
 public:
  virtual ~IUi() = default;

  // Shows text in a modal message box and returns the button pressed. defaultButton is the
  // index (0 = first) of the button that Enter presses. Called on the user-interface thread.
  virtual MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) = 0;

  // ---- setup documents
  // The save-file dialog: filter as "Name (*.ext)|*.ext||", the default extension without a dot,
  // the folder it starts in and the proposed file name. The dialog warns before overwriting
  // and needs an existing folder. Returns the chosen path, or nothing for Cancel (the
  // non-interactive answer).
  struct SaveFileQuestion {
    std::string Filter;
    std::string DefaultExtension;
    std::string InitialFolder;
    std::string ProposedName;
  };
  virtual std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) {
    (void)question;
    return std::nullopt;
  }

  // ---- score
  // The system open-file dialog; the default answer is Cancel.
  virtual FileDialogResult AskOpenFiles(const FileDialogRequest& request) {
    (void)request;
    return {};
  }
  // The post-anyway question (warning, focus on No); the default answer is No.
  virtual PostAnywayAnswer AskPostAnyway(const std::string& message) {
    (void)message;
    return PostAnywayAnswer::No;
  }
  // Identify Score File: shows values, lets the user edit them; Ok only after the values pass
  // CIdentifyModel's validation. The default answer is Skip.
  virtual IdentifyAnswer IdentifyScoreFile(CIdentifyValues& values) {
    (void)values;
    return IdentifyAnswer::Skip;
  }
  // The wireless database dialog, driven through the model; the default answer is Omit Data.
  virtual WirelessAnswer WirelessDatabase(CWirelessDialogModel& model) {
    (void)model;
    return WirelessAnswer::OmitData;
  }

  // ---- history
  // The Confirm Posting dialog on an opened model: the front end shows its rows and forwards
  // the user's toggles and hand record commands to it. The default answer is OK with the files
  // as checked (which does nothing while OK is disabled).
  virtual ConfirmAnswer ConfirmPosting(CConfirmModel& model) {
    (void)model;
    return ConfirmAnswer::Ok;
  }

  // ---- transfer
  // Whether to trust a server certificate that did not verify (and remember it for the host).
  // Nothing is sent to the server unless the answer is true; the default answer is No.
  virtual bool AskTrustCertificate(const CertificateQuestion& question) {
    (void)question;
    return false;
  }
  // Whether to trust an SSH server's host key (and remember it for the host). Nothing, not
  // even the user name, has been sent; the default answer is No.
  virtual bool AskTrustHostKey(const HostKeyQuestion& question) {
    (void)question;
    return false;
  }
};

}  // namespace tx
