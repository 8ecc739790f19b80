/*
 * Rebuilds the index data from the website. IndexWebsite logs in, moves to the score file folder
 * and walks its tree, while IndexFile sorts each listed file into the collection: readable pages
 * are kept, a PDF marks the page listed just before it, and hand records are noted by base name.
 * After the walk each kept page gets its hand record and is identified, and the selected pages
 * replace IndexData, which is saved.
 */
#include "site/IndexWebsite.h"

#include <fmt/printf.h>

#include "log/Logfile.h"
#include "net/ftp/FtpListing.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/PathText.h"
#include "records/Setup.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace tx {

namespace {

enum class FileKind { Other, Page, Pdf, HandRecord };

// Extensions compare without regard to case and include the dot.
FileKind Classify(const std::string& name) {
  std::string_view ext = ExtensionOf(name);
  for (const char* e : {".htm", ".html"})
    if (EqualNoCase(ext, e)) return FileKind::Page;
  if (EqualNoCase(ext, ".pdf")) return FileKind::Pdf;
  for (const char* e : {".pbn", ".dlm", ".dup", ".lin"})
    if (EqualNoCase(ext, e)) return FileKind::HandRecord;
  return FileKind::Other;
}

}  // namespace

int IndexFile(CIndexContext& ctx, IIndexSite& site, const ReadIndexPageFn& readPage, const std::string& name,
              const std::string& folder, CIndexCollection& collection) {
  Services& svc = ctx.Svc;
  try {
    std::string rel = folder.empty() ? name : folder + "/" + name;
    std::string shown = rel;
    for (char& c : rel)
      if (c == '/') c = '\\';
    // A false answer from the status channel returns 0, so the walk callback in IndexWebsite
    // returns false; every other path returns 1.
    if (!svc.Status.SendStatus(fmt::sprintf("(Use File\u2192Cancel to cancel) Indexing %s", PrintableName(shown))))
      return 0;
    if (const char* problem = ListedNameProblem(name); problem || !(folder.empty() || IsPlainRelativePath(folder))) {
      svc.Log.Printf("Index Website: [%s] skipped: %s\n", PrintableName(shown), problem ? problem : "bad folder");
      return 1;
    }
    switch (Classify(name)) {
      case FileKind::Page: {
        // The score file template is matched only by exact name, case included.
        if (collection.HasTemplate && name == collection.TemplateName) break;
        CScoreFile page;
        bool ok = readPage && readPage(page, shown, site.Connection());
        // The page is closed whether or not it was read.
        page.Close(true);
        if (!ok) {
          svc.Log.Printf("Index Website: page [%s] left out: it cannot be read or holds no results\n", shown);
          break;
        }
        page.Path = shown;
        page.SetPosted(rel, 0);
        // Slots up to Found are reused before the list grows; IndexWebsite trims Pages to Found
        // after the walk.
        if (size_t(collection.Found) < collection.Pages.size())
          collection.Pages[size_t(collection.Found)] = page;
        else
          collection.Pages.push_back(page);
        ++collection.Found;
        break;
      }
      case FileKind::Pdf:
        // Only a PDF listed right after its page, in the same folder, is linked.
        if (collection.Found > 0) {
          CScoreFile& last = collection.Pages[size_t(collection.Found - 1)];
          if (EqualNoCase(WithoutExtension(last.GetFileName()), WithoutExtension(name))) last.SetPdfUploaded(true);
        }
        break;
      // Keyed by base name across all folders, with the dot kept on the extension; a later file
      // with the same base name replaces an earlier one. E.g. r1.pbn gives page r1.htm the
      // HandRecordPath r1.pbn.
      case FileKind::HandRecord: collection.HandRecords[WithoutExtension(name)] = std::string(ExtensionOf(name)); break;
      case FileKind::Other: break;
    }
  } catch (const CException& e) {
    // A failure is reported and the walk still continues, since 1 is returned.
    ReportException(svc, e, "CTabulonixApp::IndexFile");
  }
  return 1;
}

bool IndexWebsite(CIndexContext& ctx, const ReadIndexPageFn& readPage) {
  Services& svc = ctx.Svc;
  CSetup& setup = ctx.Setup;
  BusyScope busy(svc.Status);
  std::unique_ptr<IIndexSite> site = ctx.Hooks.Site->MakeIndexSite();
  if (!site) return false;
  // Disconnects on every return below, the early failures included.
  struct Disconnect {
    IIndexSite& Site;
    ~Disconnect() { Site.Disconnect(); }
  } disconnect{*site};

  if (!site->Login()) return false;
  if (!setup.WebsiteScoreFileDirectory.empty() && !site->SetCurrentDirectory(setup.WebsiteScoreFileDirectory))
    return false;

  CIndexCollection collection;
  std::string templateName(FileNamePart(setup.ScoreFileTemplateFilename));
  collection.HasTemplate = !templateName.empty();
  collection.TemplateName = templateName;
  bool walked = site->WalkTree([&](const std::string& name, const std::string& folder) {
    return IndexFile(ctx, *site, readPage, name, folder, collection) != 0;
  });
  if (!walked) return false;
  site->Disconnect();
  collection.Pages.resize(size_t(collection.Found));

  if (!svc.Status.SendStatus("Index Website: Checking files")) return false;
  std::vector<CScoreFile> counted;
  for (CScoreFile& page : collection.Pages) {
    std::string base = WithoutExtension(page.GetFileName());
    auto hand = collection.HandRecords.find(base);
    if (hand != collection.HandRecords.end()) {
      page.HandRecordPath = base + hand->second;
      page.SetHandRecordUploaded(true);
    }
    // Cancel asks whether to abandon; Yes ends the run before IndexData is changed, No asks
    // Identify about the same page again.
    while (ctx.Hooks.Questions->Identify(page, nullptr) == IdentifyResult::Canceled) {
      MbAnswer a = ShowMessage(svc, "Are you sure you want to abandon the entire indexing operation?", MbIcon::Question,
                               MbButtons::YesNo, 1);
      if (a == MbAnswer::Yes) return false;
    }
    // Only selected pages are kept; IndexData is replaced whole and saved at once.
    if (page.IsSelected()) counted.push_back(page);
  }
  setup.IndexData = std::move(counted);
  ctx.Hooks.Store->SaveData();
  std::string text = fmt::sprintf("Index Website complete: %d file(s)", int(setup.IndexData.size()));
  svc.Status.SendStatus(text);
  svc.Log.Printf("%s\n", text);
  return true;
}

}  // namespace tx
