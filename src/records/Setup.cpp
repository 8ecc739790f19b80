/*
 * Resolves the BridgeWebs host name, and resets a setup to its defaults while keeping its publish
 * state.
 */
#include "records/Setup.h"

#include "platform/AsciiText.h"
#include "platform/Environment.h"

namespace tx {

std::string BridgeWebsHost() {
  if (std::string host = GetEnvironmentText("TABULONIX_BRIDGEWEBS_HOST"); !host.empty()) return host;
  return "www.bridgewebs.com";
}

bool CSetup::ServerIsBridgeWebs() const { return EqualNoCase(FtpServer, BridgeWebsHost()); }

void CSetup::ResetSetup(uint32_t machinePasswordScheme) {
  const int64_t keepPublish = LastPublishTime;
  // Saved before *this is replaced by a default CSetup, which would empty it.
  std::string keepStaging = std::move(StagingDirectoryName);
  *this = CSetup{};
  LastPublishTime = keepPublish;
  StagingDirectoryName = std::move(keepStaging);
  FtpPasswordScheme = machinePasswordScheme;
}

}  // namespace tx
