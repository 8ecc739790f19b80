// "sftp://" servers: the host key the user trusted, and the steps whose FTP form relies on
// reply codes (libcurl's SFTP commands give only success or failure, so outcomes are read
// back from a listing of the folder).
#include <openssl/evp.h>

#include <algorithm>

#include "log/Logfile.h"
#include "net/ftp/FTPWorker.h"
#include "platform/Profile.h"
#include "status/Services.h"
#include "status/Ui.h"

namespace tx {

namespace {
constexpr const char* HostKeySection = "Trusted Host Keys";

size_t AppendText(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// "SHA256:" and the unpadded base64 of the key blob's digest, as OpenSSH shows it.
std::string KeyFingerprint(const unsigned char* key, size_t length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (!EVP_Digest(key, length, digest, &digestLength, EVP_sha256(), nullptr)) return {};
  std::string text(4 * ((digestLength + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest, int(digestLength));
  text.resize(size_t(n));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "SHA256:" + text;
}

// The algorithm name the key blob starts with (an SSH string: 32-bit length, then the name).
std::string KeyType(const unsigned char* key, size_t length, int curlType) {
  if (length >= 4) {
    const size_t n = (size_t(key[0]) << 24) | (size_t(key[1]) << 16) | (size_t(key[2]) << 8) | size_t(key[3]);
    if (n > 0 && n <= 64 && 4 + n <= length) {
      std::string name(reinterpret_cast<const char*>(key) + 4, n);
      if (std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; })) return name;
    }
  }
  switch (curlType) {
    case CURLKHTYPE_RSA: return "ssh-rsa";
    case CURLKHTYPE_DSS: return "ssh-dss";
    case CURLKHTYPE_ECDSA: return "ecdsa";
    case CURLKHTYPE_ED25519: return "ssh-ed25519";
    default: return "unknown";
  }
}
}  // namespace

void CFTPWorker::ConfigureSsh() {
  // Password only: no key of this computer's user is offered to the website's host.
  curl_easy_setopt(handle_, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
  curl_easy_setopt(handle_, CURLOPT_SSH_HOSTKEYFUNCTION, &CFTPWorker::OnHostKey);
  curl_easy_setopt(handle_, CURLOPT_SSH_HOSTKEYDATA, this);
  pinnedHostKey_ = services_.Profile.GetString(HostKeySection, TrustKey(endpoint_));
}

int CFTPWorker::OnHostKey(void* self, int type, const char* key, size_t length) {
  // Runs on the connection's thread: records and judges only; the user is asked afterwards.
  auto* worker = static_cast<CFTPWorker*>(self);
  const auto* bytes = reinterpret_cast<const unsigned char*>(key);
  worker->hostKeyType_ = KeyType(bytes, length, type);
  worker->hostKeyFingerprint_ = KeyFingerprint(bytes, length);
  const bool trusted = SameHostKeyFingerprint(worker->pinnedHostKey_, worker->hostKeyFingerprint_);
  worker->hostKeyRejected_ = !trusted;
  return trusted ? CURLKHMATCH_OK : CURLKHMATCH_MISMATCH;
}

CURLcode CFTPWorker::RetryWithHostKeyTrust() {
  if (hostKeyFingerprint_.empty()) return CURLE_PEER_FAILED_VERIFICATION;
  HostKeyQuestion q;
  q.Host = settings_.FtpServer;
  q.KeyType = hostKeyType_;
  q.Fingerprint = hostKeyFingerprint_;
  q.PreviousFingerprint = pinnedHostKey_;
  const bool trusted = services_.Ui.AskTrustHostKey(q);
  services_.Log.Printf("Host key: host=[%s] type=[%s] fingerprint=[%s] %s%s\n", TrustKey(endpoint_), q.KeyType,
                       q.Fingerprint, q.PreviousFingerprint.empty() ? "" : "changed ", trusted ? "trusted" : "refused");
  if (!trusted) return CURLE_PEER_FAILED_VERIFICATION;
  if (uint32_t error = services_.Profile.WriteString(HostKeySection, TrustKey(endpoint_), q.Fingerprint))
    services_.Log.Printf("Host key: could not be remembered: error %u\n", error);
  pinnedHostKey_ = q.Fingerprint;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  // A server that shows yet another key now is stopped by the check again.
  return Perform();
}

std::string CFTPWorker::HostKeyRefusal() const {
  std::string text = "The host key of " + settings_.FtpServer + " (" + hostKeyFingerprint_ + ") ";
  text += pinnedHostKey_.empty() ? "was not trusted" : "has CHANGED since it was trusted and was not accepted";
  return text + ", so the connection was closed before the user name and password were sent.";
}

std::string CFTPWorker::SftpArg(const Path& path) const {
  // libcurl reads quoted arguments with backslash escapes, so any name survives.
  std::string out = "\"";
  for (char c : ServerPath(path)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

CURLcode CFTPWorker::SftpQuote(const std::vector<std::string>& commands) {
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  quote_ = commands;
  return Perform();
}

bool CFTPWorker::SftpList(const Path& dir, std::vector<std::string>& names, CURLcode* result) {
  std::string listing;
  ResetOperation();
  curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(dir).c_str());
  curl_easy_setopt(handle_, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendText);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &listing);
  const CURLcode rc = Perform();
  if (result) *result = rc;
  names.clear();
  if (rc != CURLE_OK) return false;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line != "." && line != "..") names.push_back(line);
    start = end + 1;
  }
  return true;
}

void CFTPWorker::SftpRenameOver(const Path& dir, std::vector<std::pair<std::string, std::string>>& pairs) {
  // A plain SFTP rename will not replace an existing file, and libcurl offers no posix-rename.
  // So: rename; where the target was there, move the live file aside, rename the new one in
  // and only then remove the old one; if the new one cannot be moved in, the old one goes back.
  auto path = [&](const std::string& name) {
    Path p = dir;
    p.Parts.push_back(name);
    return SftpArg(p);
  };
  auto has = [](const std::vector<std::string>& names, const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  std::vector<std::string> commands;
  for (const auto& [temp, name] : pairs) commands.push_back("*rename " + path(temp) + " " + path(name));
  std::vector<std::string> names;
  CURLcode rc = Retrying("Rename", [&] { return SftpQuote(commands); });
  if (rc != CURLE_OK || !SftpList(dir, names)) return;
  std::vector<std::pair<std::string, std::string>> left;
  for (const auto& pair : pairs)
    if (has(names, pair.first)) left.push_back(pair);
  if (left.empty()) {
    pairs.clear();
    return;
  }
  commands.clear();
  for (const auto& [temp, name] : left) {
    const std::string aside = name + "." + runMark_ + ".tabulonix-old";
    commands.push_back("*rename " + path(name) + " " + path(aside));
    commands.push_back("*rename " + path(temp) + " " + path(name));
  }
  rc = Retrying("Rename", [&] { return SftpQuote(commands); });
  if (!SftpList(dir, names)) {
    pairs = left;
    return;
  }
  std::vector<std::pair<std::string, std::string>> failed;
  commands.clear();
  for (const auto& pair : left) {
    const auto& [temp, name] = pair;
    const std::string aside = name + "." + runMark_ + ".tabulonix-old";
    if (!has(names, temp) && has(names, name)) {
      if (has(names, aside)) commands.push_back("*rm " + path(aside));
      continue;
    }
    failed.push_back(pair);
    if (has(names, aside) && !has(names, name)) commands.push_back("*rename " + path(aside) + " " + path(name));
  }
  if (!commands.empty()) SftpQuote(commands);
  pairs = std::move(failed);
}

}  // namespace tx
