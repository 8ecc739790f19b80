#include "platform/Environment.h"
#include "platform/TrustStore.h"

namespace tx {

std::string CaBundleOverride() { return GetEnvironmentText("TABULONIX_CA_BUNDLE"); }

// OpenSSL knows no certificate store on Windows; the ROOT store of the system is the one to trust.
bool TrustSystemStoreExplicitly() { return true; }

}  // namespace tx
