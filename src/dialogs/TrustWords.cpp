/*
 * Builds the texts of the question asked about a server's certificate or host key. A Subject holds
 * the wording that differs between the two kinds. Words fills the shared parts, choosing a
 * first-time or a changed heading by whether a previous fingerprint is given. Each public builder
 * then adds its own detail lines, and FingerprintLines breaks a colon-separated fingerprint into
 * lines for display.
 */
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

// What differs between a certificate and a host key question.
struct Subject {
  std::string Thing;         // "certificate", "host key"
  std::string ChangeReason;  // the harmless reason for a change
  std::string FirstHeading;  // a first question's heading and first paragraph
  std::string FirstAdvice;
  std::string FingerprintLabel;
  std::string NewFingerprintLabel;
};

TrustWords Words(const Subject& s, const std::string& host, const std::string& fingerprint,
                 const std::string& previousFingerprint) {
  TrustWords w;
  // A non-empty previous fingerprint alone makes this a changed question; the Subject's first
  // heading and first advice then go unused.
  w.Changed = !previousFingerprint.empty();
  if (w.Changed) {
    w.Heading = "WARNING: the " + s.Thing + " of " + host + " has CHANGED since you trusted it.";
    w.Advice = "This is expected when the hosting company " + s.ChangeReason +
               ", but it can also mean that someone is intercepting the connection.\n\n" +
               CheckAdvice("new " + s.Thing);
  } else {
    w.Heading = s.FirstHeading;
    w.Advice = s.FirstAdvice + "\n\n" + CheckAdvice(s.Thing);
  }
  w.FingerprintLabel = s.FingerprintLabel;
  w.NewFingerprintLabel = s.NewFingerprintLabel;
  w.Fingerprint = fingerprint;
  w.PreviousFingerprint = previousFingerprint;
  w.Question = "Trust this " + s.Thing + " for " + host +
               " and remember it? Nothing, not even the user name, is sent until you accept.";
  return w;
}

}  // namespace

TrustWords CertificateTrustWords(const CertificateQuestion& q) {
  const Subject s{
      "certificate",
      "renews its certificate",
      "Tabulonix cannot confirm the identity of " + q.Host + ".",
      "Its security certificate could not be verified" + (q.Problem.empty() ? "." : ": " + q.Problem + ".") +
          " This is common for a hosting company's own certificate, but it can also mean that someone is "
          "intercepting the connection.",
      "SHA-256 fingerprint:",
      "New SHA-256 fingerprint:",
  };
  TrustWords w = Words(s, q.Host, q.Fingerprint, q.PreviousFingerprint);
  w.Details = {{"Subject:", q.Subject}, {"Issuer:", q.Issuer}, {"Valid:", q.ValidFrom + " until " + q.ValidUntil}};
  return w;
}

TrustWords HostKeyTrustWords(const HostKeyQuestion& q) {
  const Subject s{
      "host key",
      "reinstalls or moves the server",
      "This is the first connection to " + q.Host + ".",
      "Tabulonix does not know this server's host key yet, so it cannot tell whether it is really your "
      "website's server.",
      "Fingerprint:",
      "New fingerprint:",
  };
  TrustWords w = Words(s, q.Host, q.Fingerprint, q.PreviousFingerprint);
  w.Details = {{"Host key type:", q.KeyType}};
  return w;
}

// Counts colons and breaks the line after every groupsPerLine-th one; e.g. "AA:BB:CC:DD" with 2
// gives "AA:BB:", a line break, then "CC:DD". A count of 0 leaves the text unchanged.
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
