#pragma once
// The index operations as a posting run calls them: Create Index, Index Website and Publish
// Index on one context.
#include "posting/PostContext.h"
#include "site/IndexContext.h"
#include "site/IndexWebsite.h"

namespace tx {

class CIndexOperations : public IIndexOperations {
 public:
  // readPage: how Index Website reads a remote page.
  CIndexOperations(Services& services, CSetup& setup, CIndexState& index, CIndexHooks hooks, ReadIndexPageFn readPage);

  bool IndexWebsite() override;
  bool CreateIndexPage() override;
  bool PublishIndex(IFtpUploader& worker, bool publishAll) override;

  CIndexContext& Context() { return ctx_; }

 private:
  CIndexContext ctx_;
  ReadIndexPageFn readPage_;
};

}  // namespace tx
