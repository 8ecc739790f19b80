#pragma once
// A setup, index state and context for the index operations, with the template served from
// memory and the staging directory in the test's private folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TestEnv.h"
#include "platform/LocalTime.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "site/IndexContext.h"

namespace tx::test {

// Pins a zone with daylight saving (no tz database needed).
struct IndexTz {
  ScopedEnv tz{"TZ", std::string("EST5EDT,M3.2.0,M11.1.0")};
  IndexTz() { ResetTimeZone(); }
  ~IndexTz() { ResetTimeZone(); }
};

inline int64_t Local(int y, int m, int d, int h = 0) { return MakeLocalTime(y, m, d, h, 0, 0); }

struct IndexFixture {
  IndexTz Tz;
  TestEnv Env;
  CSetup Setup;
  CIndexState Index;
  std::string Template;
  std::vector<std::string> Fetched, Navigated;
  int Saves = 0;
  int64_t NowValue = Local(2014, 1, 10, 12);
  std::filesystem::path Staging = Env.Dir("staging");
  // What the roles do; a test replaces one to drive a case.
  std::function<bool(const std::string& url, std::string& data)> Fetch = [this](const std::string& url,
                                                                                std::string& data) {
    Fetched.push_back(url);
    data = Template;
    return true;
  };
  // A fetch failure whose text the caller words into its own message (empty: none).
  std::string FetchError;
  std::function<std::string()> GetStagingDirectory = [this] { return Staging.string(); };
  std::function<std::unique_ptr<IIndexSite>()> MakeSite;
  std::function<IdentifyResult(CScoreFile& page)> Identify;

  struct Roles : ISiteTransfer, IPersistence, IFrontEnd, IPostingQuestions {
    IndexFixture& f;
    explicit Roles(IndexFixture& fixture) : f(fixture) {}
    bool Fetch(const std::string& url, std::string& data) override { return f.Fetch(url, data); }
    bool FetchQuietly(const std::string& url, std::string& data, std::string& error) override {
      error = f.FetchError;
      return error.empty() && f.Fetch(url, data);
    }
    std::unique_ptr<IIndexSite> MakeIndexSite() override { return f.MakeSite ? f.MakeSite() : nullptr; }
    std::string GetStagingDirectory() override { return f.GetStagingDirectory(); }
    bool SaveData() override {
      ++f.Saves;
      return true;
    }
    void Navigate(const std::string& url) override { f.Navigated.push_back(url); }
    IdentifyResult Identify(CScoreFile& page, std::string*) override {
      return f.Identify ? f.Identify(page) : IdentifyResult::NotIdentified;
    }
  } RoleFakes{*this};

  CIndexContext Ctx{Env.Svc, Setup, Index, {}};

  IndexFixture() {
    Setup.WebsiteUrl = "http://club.example/";
    Setup.WebsiteScoreFileDirectory = "results";
    Setup.IndexTemplateFilename = "indextemplate.htm";
    Setup.IndexFilename = "index.htm";
    Ctx.Hooks.Site = &RoleFakes;
    Ctx.Hooks.Store = &RoleFakes;
    Ctx.Hooks.FrontEnd = &RoleFakes;
    Ctx.Hooks.Questions = &RoleFakes;
    Ctx.Hooks.Now = [this] { return NowValue; };
  }

  CScoreFile& Add(const char* event, const char* session, const char* section, const char* dateText, int64_t date,
                  const char* path, uint32_t flags = 0, const char* handRecord = "") {
    CScoreFile& e = Setup.IndexData.emplace_back();
    e.Event = event;
    e.Session = session;
    e.Section = section;
    e.DateText = dateText;
    e.SessionDate = date;
    e.Path = path;
    e.WebPageName = path;
    e.Flags |= flags;
    e.HandRecordPath = handRecord;
    return e;
  }

  std::string Page(const std::string& name) const { return TestEnv::ReadFile(Staging / name); }
};

// LF line ends to CR LF, for writing expected pages readably.
inline std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace tx::test
