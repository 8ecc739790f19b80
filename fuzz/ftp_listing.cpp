// Arbitrary server listings: the parser, and a tree walk over a made-up server whose folders
// list the input's parts in turn. Whatever is listed, the walk hands on only plain names inside
// the start folder.
#include <cstdlib>

#include "net/ftp/FtpListing.h"
#include "support/Split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> listings = tx::fuzz::SplitInput(data, size);
  std::vector<std::string> odd;
  for (const tx::FtpFileInfo& e : tx::ParseFtpListing(listings.front(), &odd))
    if (e.Name.find('\n') != std::string::npos) std::abort();  // a name never spans lines
  size_t calls = 0, files = 0;
  tx::WalkListedTree(
      [&](const std::string& folder, std::string& text) {
        if (!folder.empty() && !tx::IsPlainRelativePath(folder)) std::abort();
        text = listings[calls++ % listings.size()];
        return true;
      },
      [&](const tx::FtpFileInfo& file, const std::string& folder) {
        if (tx::ListedNameProblem(file.Name) || (!folder.empty() && !tx::IsPlainRelativePath(folder))) std::abort();
        if (!file.LinkTarget.empty() && !tx::IsPlainRelativePath(file.LinkTarget)) std::abort();
        std::string rel = folder.empty() ? file.Name : folder + "/" + file.Name;
        if (!tx::IsPlainRelativePath(rel)) std::abort();
        (void)tx::PrintableName(rel);
        return ++files < 5000;
      },
      [](const std::string&) {}, tx::WalkLimits{8, 64});
  return 0;
}
