// TLS for "ftps://" servers: the certificate check and the fingerprints the user trusted.
#include "log/Logfile.h"
#include "net/ftp/FTPWorker.h"
#include "platform/Profile.h"
#include "status/Services.h"
#include "status/Ui.h"

namespace tx {

namespace {
constexpr const char* TrustSection = "Trusted Certificates";
}  // namespace

bool CFTPWorker::ConfigureTls() {
  curl_easy_setopt(handle_, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  // AUTH TLS is the standard form; some servers refuse the older AUTH SSL libcurl tries first.
  curl_easy_setopt(handle_, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  tls_.SetPinnedFingerprint(services_.Profile.GetString(TrustSection, TrustKey(endpoint_)));
  return tls_.Install(handle_, endpoint_.Host);
}

CURLcode CFTPWorker::RetryWithTrust() {
  const std::optional<PeerCertificate>& peer = tls_.LastPeer();
  if (!peer || peer->Fingerprint.empty()) return CURLE_PEER_FAILED_VERIFICATION;
  CertificateQuestion q;
  q.Host = settings_.FtpServer;
  q.Subject = peer->Subject;
  q.Issuer = peer->Issuer;
  q.ValidFrom = peer->ValidFrom;
  q.ValidUntil = peer->ValidUntil;
  q.Fingerprint = peer->Fingerprint;
  q.Problem = peer->Problem;
  q.PreviousFingerprint = tls_.PinnedFingerprint();
  const bool trusted = services_.Ui.AskTrustCertificate(q);
  services_.Log.Printf("Certificate: host=[%s] sha256=[%s] problem=[%s] %s%s\n", TrustKey(endpoint_), q.Fingerprint,
                       q.Problem, q.PreviousFingerprint.empty() ? "" : "changed ", trusted ? "trusted" : "refused");
  if (!trusted) return CURLE_PEER_FAILED_VERIFICATION;
  if (uint32_t error = services_.Profile.WriteString(TrustSection, TrustKey(endpoint_), q.Fingerprint))
    services_.Log.Printf("Certificate: could not be remembered: error %u\n", error);
  tls_.SetPinnedFingerprint(q.Fingerprint);
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle_, CURLOPT_WILDCARDMATCH, 1L);  // see Login
  // A server that shows yet another certificate now is stopped by the check again.
  return Perform();
}

std::string CFTPWorker::CertificateRefusal() const {
  std::string text = "The security certificate of " + settings_.FtpServer + " was not trusted";
  if (tls_.LastPeer() && !tls_.LastPeer()->Problem.empty()) text += " (" + tls_.LastPeer()->Problem + ")";
  return text + ", so the connection was closed before the user name and password were sent.";
}

}  // namespace tx
