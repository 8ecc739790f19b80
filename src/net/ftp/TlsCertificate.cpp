/*
 * Hooks OpenSSL's certificate verification through libcurl's SSL context callback, so the server
 * certificate is judged inside the handshake. Install stores the host and registers OnSslContext.
 * Before each handshake, OnSslContext clears the last result, attaches the check to the SSL_CTX
 * and sets the name or address to match. OnVerify then records the leaf certificate and keeps
 * OpenSSL's verdict, or overrides a failure when the leaf's fingerprint matches the pinned one.
 */
#include "net/ftp/TlsCertificate.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <ctime>

#include "status/Ui.h"

namespace tx {

// Friend of CCertificateCheck, so the two C-style callbacks can reach its private fields.
struct CertificateCheckAccess {
  static CURLcode OnSslContext(CURL*, void* sslContext, void* self);
  static int OnVerify(int ok, X509_STORE_CTX* store);
};

namespace {

// One ex_data slot, allocated on first use and shared by every context; through it OnVerify finds
// the check that OnSslContext stored.
int CheckIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

std::string NameText(const X509_NAME* name) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return {};
  // One line, UTF-8 kept as is.
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The memory BIO's data is not NUL-terminated, so the returned length bounds the copy.
  std::string out(data ? data : "", n > 0 ? size_t(n) : 0);
  BIO_free(bio);
  return out;
}

std::string TimeText(const ASN1_TIME* t) {
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return "unknown";
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

// Colon-separated uppercase hex of the SHA-256 digest: byte 0xAB becomes "AB", so 32 bytes give 95
// characters; empty if digesting fails.
std::string FingerprintText(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    if (i) out += ':';
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

}  // namespace

bool CCertificateCheck::Install(CURL* handle, std::string host) {
  // "[::1]" becomes "::1", so the address check in OnSslContext can parse it.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  host_ = std::move(host);
  // libcurl loads the trust store and asks OpenSSL to verify; the host name is checked by
  // OpenSSL inside the same verification, so a pinned certificate may carry another name.
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
  return curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &CertificateCheckAccess::OnSslContext) == CURLE_OK;
}

CURLcode CertificateCheckAccess::OnSslContext(CURL*, void* sslContext, void* self) {
  auto* check = static_cast<CCertificateCheck*>(self);
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  // Cleared before every handshake, so LastPeer and Rejected describe only the latest one.
  check->peer_.reset();
  check->rejected_ = false;
  if (SSL_CTX_set_ex_data(ctx, CheckIndex(), check) != 1) return CURLE_SSL_CERTPROBLEM;
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
  // An IP literal is matched as an address; when the host does not parse as one, it is matched as
  // a DNS name.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, check->host_.c_str()) != 1 &&
      X509_VERIFY_PARAM_set1_host(param, check->host_.c_str(), 0) != 1)
    return CURLE_SSL_CERTPROBLEM;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &CertificateCheckAccess::OnVerify);
  return CURLE_OK;
}

int CertificateCheckAccess::OnVerify(int ok, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* check =
      ssl ? static_cast<CCertificateCheck*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CheckIndex())) : nullptr;
  if (!check) return ok;
  // OpenSSL calls this for each certificate of the chain, but get0_cert yields the leaf, so the
  // first call records it.
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (!check->peer_ && leaf) {
    PeerCertificate p;
    p.Subject = NameText(X509_get_subject_name(leaf));
    p.Issuer = NameText(X509_get_issuer_name(leaf));
    p.ValidFrom = TimeText(X509_get0_notBefore(leaf));
    p.ValidUntil = TimeText(X509_get0_notAfter(leaf));
    p.Fingerprint = FingerprintText(leaf);
    check->peer_ = std::move(p);
  }
  if (ok) return 1;
  // Only the first error seen is kept as the reason shown to the user.
  if (check->peer_ && check->peer_->Problem.empty())
    check->peer_->Problem = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  if (check->peer_ && SameFingerprint(check->peer_->Fingerprint, check->pinned_)) {
    // The user accepted exactly this certificate for this host.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  // Returning 0 makes OpenSSL abort the handshake, with this certificate marked as refused.
  check->rejected_ = true;
  return 0;
}

}  // namespace tx
