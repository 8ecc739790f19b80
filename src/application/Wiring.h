#pragma once
// The one place where the roles of a posting run and of the index operations are wired to the
// real modules: discovery, the dialogs, the template fetch, the converter, the FTP worker, the
// form post, the data files and the front end's browser view.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/AppData.h"
#include "posting/PostContext.h"
#include "site/IndexContext.h"

namespace tx {

class CIndexOperations;
struct CPreviewReport;
class CTempPaths;

// What only a front end can do.
struct CFrontEnd {
  // Shows an address (or "file://" path) in the browser view.
  std::function<void(const std::string& url)> Navigate;
  std::function<void()> ClearPage;  // empties the browser view
  std::function<void()> Beep;
};

class CAppWiring {
 public:
  // With preview: roles that record what the run would write into it instead of writing;
  // index pages are made in previewStaging.
  CAppWiring(Services& services, AppData& data, CPostingState& posting, CIndexState& index, CTempPaths& temp,
             CFrontEnd frontEnd, CPreviewReport* preview = nullptr, const std::string& previewStaging = {});
  ~CAppWiring();

  CRoles Roles();
  CPostHooks PostHooks();
  CIndexHooks IndexHooks();
  CIndexOperations& Index() { return *index_; }
  ISiteTransfer& Site() { return *site_; }

 private:
  std::unique_ptr<IScoreFileSource> discovery_;
  std::unique_ptr<ISiteTransfer> site_;
  std::unique_ptr<IConverter> converter_;
  std::unique_ptr<IPostingQuestions> questions_;
  std::unique_ptr<IPersistence> store_;
  std::unique_ptr<IFrontEnd> frontEnd_;
  std::unique_ptr<CIndexOperations> index_;
};

// The BridgeWebs form post through CHTPost, the reply kept in a temporary file.
CFormPostOutcome PostFormToService(Services& services, CTempPaths& temp, const std::string& url,
                                   const std::vector<CFormField>& form, const std::string& pageName);

}  // namespace tx
