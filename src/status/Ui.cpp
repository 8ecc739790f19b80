/*
 * Holds what every front end shares: the buttons and default answer of a message box, answer names
 * for logs, and the texts and fingerprint comparisons of the certificate and host key trust
 * questions.
 */
#include "status/Ui.h"

namespace tx {

// The order is the on-screen order, which DefaultAnswer indexes.
std::vector<MbAnswer> ButtonAnswers(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::Ok: return {MbAnswer::Ok};
    case MbButtons::OkCancel: return {MbAnswer::Ok, MbAnswer::Cancel};
    case MbButtons::YesNo: return {MbAnswer::Yes, MbAnswer::No};
    case MbButtons::YesNoCancel: return {MbAnswer::Yes, MbAnswer::No, MbAnswer::Cancel};
    case MbButtons::RetryCancel: return {MbAnswer::Retry, MbAnswer::Cancel};
    case MbButtons::AbortRetryIgnore: return {MbAnswer::Abort, MbAnswer::Retry, MbAnswer::Ignore};
  }
  // A value outside the enumerators falls back to a single Ok.
  return {MbAnswer::Ok};
}

MbAnswer DefaultAnswer(MbButtons buttons, int defaultButton) {
  std::vector<MbAnswer> answers = ButtonAnswers(buttons);
  // An index out of range picks the first button: YesNo with 1 gives No, with 2 gives Yes.
  if (defaultButton < 0 || size_t(defaultButton) >= answers.size()) defaultButton = 0;
  return answers[size_t(defaultButton)];
}

const char* AnswerName(MbAnswer answer) {
  switch (answer) {
    case MbAnswer::None: return "None";
    case MbAnswer::Ok: return "Ok";
    case MbAnswer::Cancel: return "Cancel";
    case MbAnswer::Yes: return "Yes";
    case MbAnswer::No: return "No";
    case MbAnswer::Retry: return "Retry";
    case MbAnswer::Abort: return "Abort";
    case MbAnswer::Ignore: return "Ignore";
  }
  return "?";
}

}  // namespace tx

namespace tx {

namespace {
// Keeps only hex digits, upper-cased, so "ab:cd" and "AB CD" both become "ABCD".
std::string HexDigits(const std::string& fp) {
  std::string out;
  for (char c : fp) {
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) out += c;
  }
  return out;
}
}  // namespace

bool SameFingerprint(const std::string& a, const std::string& b) {
  const std::string da = HexDigits(a);
  // A side with no hex digits matches nothing, not even another such side.
  return !da.empty() && da == HexDigits(b);
}

std::string CertificateQuestionText(const CertificateQuestion& q) {
  std::string text;
  // A fingerprint trusted before selects the changed-certificate warning, in which Problem is not
  // shown.
  if (!q.PreviousFingerprint.empty()) {
    text = "WARNING: the certificate of " + q.Host +
           " has CHANGED since you trusted it. This is expected when the site renewed its "
           "certificate, but it can also mean that someone is intercepting the connection. "
           "Check the new fingerprint with your website host before you accept it.\r\n\r\n"
           "Fingerprint trusted before: " +
           q.PreviousFingerprint + "\r\n\r\n";
  } else {
    text = "The security certificate of " + q.Host + " could not be verified";
    // With a problem the line ends ": problem."; without one, just a full stop.
    text += q.Problem.empty() ? "." : ": " + q.Problem + ".";
    text += "\r\n\r\n";
  }
  text += "Subject: " + q.Subject + "\r\n";
  text += "Issuer: " + q.Issuer + "\r\n";
  text += "Valid from " + q.ValidFrom + " until " + q.ValidUntil + "\r\n";
  text += "SHA-256 fingerprint: " + q.Fingerprint + "\r\n\r\n";
  text += "Trust this certificate for " + q.Host +
          " and remember it? Nothing, not even the user name, is sent until you accept.";
  return text;
}

bool SameHostKeyFingerprint(const std::string& a, const std::string& b) {
  auto digest = [](std::string f) {
    // "SHA256:" is dropped only as a prefix and trailing "=" padding is stripped; case is kept, so
    // "SHA256:abc=" equals "abc" but not "ABC".
    if (f.rfind("SHA256:", 0) == 0) f.erase(0, 7);
    while (!f.empty() && f.back() == '=') f.pop_back();
    return f;
  };
  const std::string da = digest(a);
  return !da.empty() && da == digest(b);
}

std::string HostKeyQuestionText(const HostKeyQuestion& q) {
  std::string text;
  // As for certificates, a previous fingerprint turns the question into a changed-key warning.
  if (!q.PreviousFingerprint.empty()) {
    text = "WARNING: the host key of " + q.Host +
           " has CHANGED since you trusted it. This is expected when the server was reinstalled or "
           "moved, but it can also mean that someone is intercepting the connection. Check the new "
           "fingerprint with your website host before you accept it.\r\n\r\n"
           "Fingerprint trusted before: " +
           q.PreviousFingerprint + "\r\n\r\n";
  } else {
    text = "This is the first connection to " + q.Host +
           ". Its host key is not known yet; check the fingerprint with your website host.\r\n\r\n";
  }
  text += "Host key type: " + q.KeyType + "\r\n";
  text += "Fingerprint: " + q.Fingerprint + "\r\n\r\n";
  text += "Trust this host key for " + q.Host +
          " and remember it? Nothing, not even the user name, is sent until you accept.";
  return text;
}

}  // namespace tx
