#pragma once
// Judges the server's certificate during the TLS handshake, before any FTP login is sent: it
// is trusted when it verifies against the trust store and names the host, or when its SHA-256
// fingerprint is the one the user accepted for that host. The check records the certificate
// it saw, so one that did not verify can be shown to the user.
#include <curl/curl.h>
#include <optional>
#include <string>

namespace tx {

struct PeerCertificate {
  std::string Subject;
  std::string Issuer;
  std::string ValidFrom;  // "YYYY-MM-DD HH:MM:SS UTC"
  std::string ValidUntil;
  std::string Fingerprint;  // SHA-256 of the certificate, "AB:CD:..."
  std::string Problem;      // why it did not verify; empty when it did
};

class CCertificateCheck {
 public:
  // Verification on the handle from now on: against the handle's trust store, for host as written in the URL (IPv6 in
  // brackets). Must outlive every transfer of the handle. Returns false when libcurl's TLS library cannot take the
  // check.
  bool Install(CURL* handle, std::string host);
  // A fingerprint accepted in place of verification; empty for none.
  void SetPinnedFingerprint(std::string fingerprint) { pinned_ = std::move(fingerprint); }
  const std::string& PinnedFingerprint() const { return pinned_; }

  // The server certificate of the last handshake, when one was presented.
  const std::optional<PeerCertificate>& LastPeer() const { return peer_; }
  // The last handshake was stopped because the certificate was not trusted.
  bool Rejected() const { return rejected_; }

 private:
  friend struct CertificateCheckAccess;
  std::string host_;
  std::string pinned_;
  std::optional<PeerCertificate> peer_;
  bool rejected_ = false;
};

}  // namespace tx
