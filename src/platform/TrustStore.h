#pragma once
// Where the certificates of trusted authorities come from. The system's store is the normal
// source; TABULONIX_CA_BUNDLE may name a PEM file used instead (private authorities, tests).
#include <string>

namespace tx {

// The PEM file to trust instead of the system's store; empty: the system's store.
std::string CaBundleOverride();

// True where the TLS library has no store of its own and must be told to use the system's
// (OpenSSL on Windows, through libcurl's native CA option).
bool TrustSystemStoreExplicitly();

}  // namespace tx
