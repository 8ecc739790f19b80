#include "dialogs/TrustWords.h"

namespace tx {

namespace {

// What to compare and with whom, for a volunteer who has never seen a fingerprint.
std::string CheckAdvice(const std::string& what) {
  return "Before you answer, compare the fingerprint below with the one your hosting company publishes for "
         "this server (look in its control panel or help pages, or ask its support or your club's webmaster "
         "to read it to you). They must match character for character. If they differ, or you cannot "
         "check, answer Do Not Trust: nothing is sent, and you can post later once you have checked.\n\n"
         "Once trusted, the " +
         what + " is remembered and this question is not asked again unless it changes.";
}

}  // namespace

TrustWords CertificateTrustWords(const CertificateQuestion& q) {
  TrustWords w;
  w.Changed = !q.PreviousFingerprint.empty();
  if (w.Changed) {
    w.Heading = "WARNING: the certificate of " + q.Host + " has CHANGED since you trusted it.";
    w.Advice =
        "This is expected when the hosting company renews its certificate, but it can also mean that someone "
        "is intercepting the connection.\n\n" +
        CheckAdvice("new certificate");
  } else {
    w.Heading = "Tabulonix cannot confirm the identity of " + q.Host + ".";
    w.Advice = "Its security certificate could not be verified" + (q.Problem.empty() ? "." : ": " + q.Problem + ".") +
               " This is common for a hosting company's own certificate, but it can also mean that someone is "
               "intercepting the connection.\n\n" +
               CheckAdvice("certificate");
  }
  w.Details = {{"Subject:", q.Subject}, {"Issuer:", q.Issuer}, {"Valid:", q.ValidFrom + " until " + q.ValidUntil}};
  w.FingerprintLabel = "SHA-256 fingerprint:";
  w.NewFingerprintLabel = "New SHA-256 fingerprint:";
  w.Fingerprint = q.Fingerprint;
  w.PreviousFingerprint = q.PreviousFingerprint;
  w.Question = "Trust this certificate for " + q.Host +
               " and remember it? Nothing, not even the user name, is sent until you accept.";
  return w;
}

TrustWords HostKeyTrustWords(const HostKeyQuestion& q) {
  TrustWords w;
  w.Changed = !q.PreviousFingerprint.empty();
  if (w.Changed) {
    w.Heading = "WARNING: the host key of " + q.Host + " has CHANGED since you trusted it.";
    w.Advice =
        "This is expected when the hosting company reinstalls or moves the server, but it can also mean that "
        "someone is intercepting the connection.\n\n" +
        CheckAdvice("new host key");
  } else {
    w.Heading = "This is the first connection to " + q.Host + ".";
    w.Advice =
        "Tabulonix does not know this server's host key yet, so it cannot tell whether it is really "
        "your website's server.\n\n" +
        CheckAdvice("host key");
  }
  w.Details = {{"Host key type:", q.KeyType}};
  w.FingerprintLabel = "Fingerprint:";
  w.NewFingerprintLabel = "New fingerprint:";
  w.Fingerprint = q.Fingerprint;
  w.PreviousFingerprint = q.PreviousFingerprint;
  w.Question = "Trust this host key for " + q.Host +
               " and remember it? Nothing, not even the user name, is sent until you accept.";
  return w;
}

std::string FingerprintLines(const std::string& fingerprint, size_t groupsPerLine) {
  if (groupsPerLine == 0) return fingerprint;
  std::string out;
  size_t groups = 0;
  for (char c : fingerprint) {
    if (c == ':' && ++groups % groupsPerLine == 0) {
      out += ":\n";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace tx
