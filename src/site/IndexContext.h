#pragma once
// What the index operations (Create Index, Index Website, Publish Index) work on: the setup
// with its index data, the index working state, and the operations of other modules they
// call, injected so each operation can be driven alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "site/IndexData.h"
#include "site/Roles.h"

namespace tx {

class CScoreFile;
struct CSetup;
struct Services;

// Uses Site (fetch, the FTP walk), Store (staging folder, saving), Questions (Identify) and
// FrontEnd (the browser view).
struct CIndexHooks : CRoles {
  // The current time; the system clock when empty.
  std::function<int64_t()> Now;
};

struct CIndexContext {
  Services& Svc;
  CSetup& Setup;
  CIndexState& Index;
  CIndexHooks Hooks;

  int64_t CurrentTime() const;
};

// The uploads Publish Index makes: local file -> bare remote name; false after the failure
// has been reported.
using IndexUploadFn = std::function<bool(const std::string& localPath, const std::string& remoteName)>;

// url, one forward slash, then component with its backslashes turned into forward slashes.
std::string JoinSiteUrl(std::string url, std::string_view component);

}  // namespace tx
