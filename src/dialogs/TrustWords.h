#pragma once
// The server-identity questions as a dialog shows them: a heading, what to check and with
// whom in plain words, the details, and the fingerprints as separate values so that a window
// can put the old and the new one one above the other.
#include <string>
#include <utility>
#include <vector>

#include "status/Ui.h"

namespace tx {

struct TrustWords {
  bool Changed = false;  // the certificate or key differs from the one trusted before
  std::string Heading;
  std::string Advice;                                        // paragraphs separated by "\n\n"
  std::vector<std::pair<std::string, std::string>> Details;  // label, value
  std::string FingerprintLabel;
  std::string NewFingerprintLabel;  // above the new one when Changed
  std::string Fingerprint;
  std::string PreviousFingerprint;  // set when Changed
  std::string Question;             // the last line, answered by the buttons
};

TrustWords CertificateTrustWords(const CertificateQuestion& question);
TrustWords HostKeyTrustWords(const HostKeyQuestion& question);

// A long colon-separated fingerprint (a SHA-256 certificate one is 95 characters) in lines of
// at most groupsPerLine groups, so it fits a dialog of normal width and compares line by line.
std::string FingerprintLines(const std::string& fingerprint, size_t groupsPerLine = 16);

}  // namespace tx
