#include "platform/TrustStore.h"

#include "platform/Environment.h"

namespace tx {

// Outside Windows, the TLS library finds the system's store by itself.
std::string CaBundleOverride() { return GetEnvironmentText("TABULONIX_CA_BUNDLE"); }

bool TrustSystemStoreExplicitly() { return false; }

}  // namespace tx
