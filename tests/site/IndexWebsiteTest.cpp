/*
 * Tests IndexWebsite against an in-memory site and a fake page reader, so no network is used.
 * FakeSite logs every call and walks its tree breadth-first, handing each file name and its folder
 * to the indexer's callback. SiteFixture makes a fresh FakeSite on each MakeSite call, seeds the
 * index with one old entry, and answers reads from the Sections map. The tests check which pages
 * are read and kept, how PDFs and hand records attach by listing order and letter case, how Skip,
 * Cancel and errors are handled, and that failures leave the earlier index in place.
 */
#include "site/IndexWebsite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <deque>
#include <map>

#include "IndexTestSupport.h"
#include "platform/Errors.h"

using namespace tx;
using namespace tx::test;
using ::testing::ElementsAre;

namespace {

// A website held in memory: folder ("" for the start, "/" separated) -> names in listing
// order; a trailing "/" marks a subfolder.
using Tree = std::map<std::string, std::vector<std::string>>;

// Calls refers to the caller's vector when one is given, so the call log outlives the site once
// the indexer destroys it; otherwise it refers to OwnCalls.
struct FakeSite : IIndexSite {
  std::map<std::string, std::vector<std::string>> Tree;
  std::vector<std::string> OwnCalls;
  // OwnCalls is declared before this reference, so it already exists when the constructor may bind
  // Calls to it.
  std::vector<std::string>& Calls;
  bool LoginOk = true;
  explicit FakeSite(std::vector<std::string>* calls = nullptr) : Calls(calls ? *calls : OwnCalls) {}

  bool Login() override {
    Calls.push_back("login");
    return LoginOk;
  }
  bool SetCurrentDirectory(const std::string& d) override {
    Calls.push_back("cd " + d);
    return true;
  }
  // Each folder's files go to the callback in listing order, and its subfolders are queued behind
  // any folders already waiting. For the first test the order is the root, then "2014", then
  // "hands", then "2014/01".
  bool WalkTree(const WalkCallback& cb) override {
    std::deque<std::string> queue{""};
    while (!queue.empty()) {
      std::string dir = queue.front();
      queue.pop_front();
      // operator[] makes a folder that is missing from the map act as an empty one.
      for (const std::string& n : Tree[dir]) {
        if (n.back() == '/') {
          std::string sub = n.substr(0, n.size() - 1);
          queue.push_back(dir.empty() ? sub : dir + "/" + sub);
        } else if (!cb(n, dir)) {
          return false;
        }
      }
    }
    return true;
  }
  // No connection is offered; the fake reader never uses one.
  CFtpConnection* Connection() override { return nullptr; }
  void Disconnect() override { Calls.push_back("disconnect"); }
};

struct SiteFixture : IndexFixture {
  std::vector<std::string> SiteCalls;
  std::map<std::string, std::string> Sections;  // remote page path -> its Section; others unreadable
  std::vector<std::string> Read;
  // Records each path it is asked for. A path absent from Sections is reported unreadable with
  // false; otherwise the page is marked non-local and given its Section and the event "Pairs".
  ReadIndexPageFn ReadPage = [this](CScoreFile& page, const std::string& path, CFtpConnection*) {
    Read.push_back(path);
    auto it = Sections.find(path);
    if (it == Sections.end()) return false;
    page.Flags &= ~CScoreFile::LocalFile;
    page.Section = it->second;
    page.Event = "Pairs";
    return true;
  };
  std::vector<std::string> Identified;

  explicit SiteFixture(std::map<std::string, std::vector<std::string>> tree) {
    Setup.ScoreFileTemplateFilename = "templates/results.htm";
    // The tree is captured by value and every FakeSite made shares SiteCalls, so all sites made
    // during one run log to the same list.
    MakeSite = [this, tree] {
      auto s = std::make_unique<FakeSite>(&SiteCalls);
      s->Tree = tree;
      return std::unique_ptr<IIndexSite>(std::move(s));
    };
    // The default identify records the page's path and always reports Identified.
    Identify = [this](CScoreFile& page) {
      Identified.push_back(page.Path);
      return IdentifyResult::Identified;
    };
    // A leftover entry shows whether a run replaced the old index or kept it.
    CScoreFile& old = Setup.IndexData.emplace_back();
    old.Path = "previous.htm";
  }
};

}  // namespace

TEST(IndexWebsite, PagesPdfsAndHandRecordsAcrossFolders) {
  SiteFixture f(Tree{
      {"",
       {"results.htm", "20140105anlma.htm", "20140105anlma.pdf", "20140105anlma.pbn", "notes.txt", "2014/", "hands/"}},
      {"2014", {"01/", "20140112anla.HTML", "20140112ANLA.PDF", "20140112ANLA.pbn"}},
      {"2014/01", {"20140119anla.pdf", "20140119anla.htm", "broken.htm"}},
      {"hands", {"20140119anla.Dup", "20140112anla.lin"}}});
  // broken.htm has no entry in Sections, so its read fails; results.htm shares the template's file
  // name and is never read.
  f.Sections = {{"20140105anlma.htm", "A"}, {"2014/20140112anla.HTML", "A"}, {"2014/01/20140119anla.htm", "B"}};
  ASSERT_TRUE(IndexWebsite(f.Ctx, f.ReadPage));

  // The template is passed over; the unreadable page is left out.
  EXPECT_THAT(f.Read, ElementsAre("20140105anlma.htm", "2014/20140112anla.HTML", "2014/01/20140119anla.htm",
                                  "2014/01/broken.htm"));
  ASSERT_EQ(f.Setup.IndexData.size(), 3u);
  const CScoreFile& a = f.Setup.IndexData[0];
  EXPECT_EQ(a.Path, "20140105anlma.htm");
  EXPECT_TRUE(a.IsPdfUploaded());
  EXPECT_TRUE(a.IsHandRecordUploaded());
  EXPECT_EQ(a.HandRecordPath, "20140105anlma.pbn");

  // A PDF in other letter case is linked; a hand record file whose base differs in case is
  // not, but one of the same name in another folder is.
  const CScoreFile& b = f.Setup.IndexData[1];
  EXPECT_EQ(b.Path, "2014/20140112anla.HTML");
  EXPECT_EQ(b.WebPageName, "2014\\20140112anla.HTML");
  EXPECT_TRUE(b.IsPdfUploaded());
  EXPECT_TRUE(b.IsHandRecordUploaded());
  EXPECT_EQ(b.HandRecordPath, "20140112anla.lin");

  // A PDF listed before its page is not linked.
  const CScoreFile& c = f.Setup.IndexData[2];
  EXPECT_EQ(c.Path, "2014/01/20140119anla.htm");
  EXPECT_EQ(c.WebPageName, "2014\\01\\20140119anla.htm");
  EXPECT_EQ(c.InsertNumber, 0u);
  EXPECT_FALSE(c.IsPdfUploaded());
  EXPECT_EQ(c.HandRecordPath, "20140119anla.Dup");
  // Posted gets set for an indexed page.
  EXPECT_GT(c.Posted, 0);

  // One site logs login and cd; both disconnects land in the shared list.
  EXPECT_THAT(f.SiteCalls, ElementsAre("login", "cd results", "disconnect", "disconnect"));
  EXPECT_EQ(f.Saves, 1);
  EXPECT_EQ(f.Env.Sink.LastText(StatusCode::StatusLine), "Index Website complete: 3 file(s)");
  EXPECT_THAT(f.Env.LogLines(), testing::Contains("Index Website complete: 3 file(s)"));
  EXPECT_THAT(f.Env.Sink.TextsFor(StatusCode::StatusLine),
              testing::Contains("(Use File\u2192Cancel to cancel) Indexing 2014/01/20140119anla.htm"));
  // A busy count of zero shows the busy state was released when the run ended.
  EXPECT_EQ(f.Env.Status.BusyCount(), 0);
}

TEST(IndexWebsite, SkipLeavesThePageOutAndCancelAsksToAbandon) {
  SiteFixture f(Tree{{"", {"a.htm", "b.htm"}}});
  f.Sections = {{"a.htm", "A"}, {"b.htm", ""}};
  // b: Cancel, then (No to abandon) Skip; a: identified
  std::deque<IdentifyResult> answers{IdentifyResult::Canceled, IdentifyResult::NotIdentified};
  f.Identify = [&](CScoreFile& page) {
    if (page.Path == "a.htm") return IdentifyResult::Identified;
    IdentifyResult a = answers.front();
    answers.pop_front();
    if (a == IdentifyResult::NotIdentified) page.SetSelected(false);
    return a;
  };
  f.Env.Ui.QueueAnswer(MbAnswer::No);
  ASSERT_TRUE(IndexWebsite(f.Ctx, f.ReadPage));
  ASSERT_EQ(f.Setup.IndexData.size(), 1u);
  EXPECT_EQ(f.Setup.IndexData[0].Path, "a.htm");
  ASSERT_EQ(f.Env.Ui.BoxCount(), 1u);
  CRecordingUi::Box box = f.Env.Ui.LastBox();
  EXPECT_EQ(box.Text, "Are you sure you want to abandon the entire indexing operation?");
  EXPECT_EQ(box.Icon, MbIcon::Question);
  EXPECT_EQ(box.Buttons, MbButtons::YesNo);
  // Default button 1 is the second button, No, following DefaultAnswer's zero-based index in
  // ReportTest.
  EXPECT_EQ(box.DefaultButton, 1);
  EXPECT_EQ(f.Env.Sink.LastText(StatusCode::StatusLine), "Index Website complete: 1 file(s)");
}

TEST(IndexWebsite, FailuresLeaveIndexDataAlone) {
  {
    // Abandon answered Yes.
    SiteFixture f(Tree{{"", {"a.htm"}}});
    f.Sections = {{"a.htm", "A"}};
    // Every identify cancels and the abandon question gets Yes, so the run fails without saving.
    f.Identify = [](CScoreFile&) { return IdentifyResult::Canceled; };
    f.Env.Ui.QueueAnswer(MbAnswer::Yes);
    EXPECT_FALSE(IndexWebsite(f.Ctx, f.ReadPage));
    EXPECT_THAT(f.Setup.IndexData.front().Path, "previous.htm");
    EXPECT_EQ(f.Saves, 0);
  }
  {
    // Cancel pressed while the walk runs.
    SiteFixture f(Tree{{"", {"a.htm", "b.htm", "c.htm"}}});
    f.Sections = {{"a.htm", "A"}, {"b.htm", "A"}, {"c.htm", "A"}};
    // Cancel is requested inside the first read, so the walk stops after a.htm and the old index
    // stays.
    f.ReadPage = [&f, inner = f.ReadPage](CScoreFile& page, const std::string& path, CFtpConnection* c) {
      f.Env.Status.RequestCancel();
      return inner(page, path, c);
    };
    EXPECT_FALSE(IndexWebsite(f.Ctx, f.ReadPage));
    EXPECT_THAT(f.Read, ElementsAre("a.htm"));
    ASSERT_EQ(f.Setup.IndexData.size(), 1u);
    EXPECT_EQ(f.Setup.IndexData.front().Path, "previous.htm");
    EXPECT_EQ(f.Env.Sink.LastText(StatusCode::StatusLine), "Canceled");
    EXPECT_EQ(f.Env.Status.BusyCount(), 0);
  }
  {
    SiteFixture f(Tree{{"", {"a.htm"}}});
    // This site logs to its own list and refuses the login; the index keeps its single old entry.
    f.MakeSite = [] {
      auto s = std::make_unique<FakeSite>();
      s->LoginOk = false;
      return std::unique_ptr<IIndexSite>(std::move(s));
    };
    EXPECT_FALSE(IndexWebsite(f.Ctx, f.ReadPage));
    EXPECT_EQ(f.Setup.IndexData.size(), 1u);
  }
  {
    // An error raised for one file is shown and the walk goes on.
    SiteFixture f(Tree{{"", {"a.htm", "b.htm"}}});
    f.Sections = {{"b.htm", "A"}};
    f.ReadPage = [inner = f.ReadPage](CScoreFile& page, const std::string& path, CFtpConnection* c) -> bool {
      // The exception for a.htm is shown in one box and the walk goes on to b.htm.
      if (path == "a.htm") throw CFileException(5, path);
      return inner(page, path, c);
    };
    EXPECT_TRUE(IndexWebsite(f.Ctx, f.ReadPage));
    EXPECT_EQ(f.Env.Ui.BoxCount(), 1u);
    ASSERT_EQ(f.Setup.IndexData.size(), 1u);
    EXPECT_EQ(f.Setup.IndexData[0].Path, "b.htm");
  }
  {
    // An empty score file directory empties the index.
    SiteFixture f(Tree{{"", {}}});
    EXPECT_TRUE(IndexWebsite(f.Ctx, f.ReadPage));
    EXPECT_TRUE(f.Setup.IndexData.empty());
    EXPECT_EQ(f.Env.Sink.LastText(StatusCode::StatusLine), "Index Website complete: 0 file(s)");
  }
}
