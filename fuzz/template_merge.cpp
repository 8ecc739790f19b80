// Arbitrary templates and score files through the posting's check and merge passes, then the
// index pages made from the same template with the file as their one entry. Input: the
// template, the split line, the score file; flags come from the score file's last byte.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>

#include "platform/Errors.h"
#include "records/ScoreFile.h"
#include "records/ScoreFileStreams.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "scorefile/WebFiles.h"
#include "site/CreateIndexPage.h"
#include "site/IndexContext.h"
#include "site/StagingFile.h"
#include "site/TemplateFile.h"
#include "support/FuzzServices.h"
#include "support/Split.h"

namespace fs = std::filesystem;

namespace {

// Sends the converter's text through the staging page's Write and its raw bytes through WriteRaw.
struct PageWriter : tx::IResultsWriter {
  tx::CStagingFile& Page;
  explicit PageWriter(tx::CStagingFile& p) : Page(p) {}
  void WriteText(std::string_view t) override { Page.Write(t); }
  void WriteBytes(std::string_view b) override { Page.WriteRaw(b); }
};

// The folder is named by process id, made on the first call and reused afterwards.
const fs::path& Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tx-fuzz-merge-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tx::fuzz::FuzzServices services;
  // The first part is the template and the second the score file text; any later parts are
  // ignored.
  std::vector<std::string> parts = tx::fuzz::SplitInput(data, size);
  const std::string& templ = parts.front();
  const std::string score = parts.size() > 1 ? parts[1] : std::string();
  // The score text's last byte sets the flags and is still parsed as part of that text. For
  // example, 'A' (0x41) sets bit 0, giving MultiPageIndex, and bit 6, giving hand record uploaded.
  // Then flags >> 4 is 4, so Now falls four days after the session date.
  const uint8_t flags = score.empty() ? 0 : uint8_t(score.back());

  tx::CSetup setup;
  setup.WebsiteUrl = "http://club.example/";
  setup.WebsiteScoreFileDirectory = "results";
  setup.IndexTemplateFilename = "index-template.htm";
  setup.IndexFilename = "index.htm";
  if (flags & 1) setup.SetupFlags |= tx::setupflag::MultiPageIndex;
  if (flags & 2) setup.SetupFlags |= tx::setupflag::UploadToSubdirectories;
  if (flags & 4) setup.SetupFlags |= tx::setupflag::LinkPdfHandRecords;
  if (flags & 8) setup.SetupFlags |= tx::setupflag::LinkComputerHandRecords;

  tx::CScoreFile record;
  record.Path = "/scores/fuzz.txt";
  record.File = std::make_unique<tx::CMemoryFileStream>(score);
  record.Size = score.size();
  record.Parse(services.Svc, true);
  if (flags & 16) record.HandRecordPath = "/scores/fuzz.pbn";

  tx::CColScoreFile history;
  std::vector<tx::CScoreFile*> posted;
  // One local object plays the storage, question and converter roles. Identify always answers
  // Identified with the name "fuzz".
  struct Roles : tx::IPersistence, tx::IPostingQuestions, tx::IConverter {
    uint32_t GetTempFile(const std::string&, const std::string& extension, std::string& path) override {
      // The extension is cut to at most 16 characters. Each extension always maps to the same
      // scratch path, so later runs overwrite earlier staging files.
      path = (Scratch() / ("staging" + extension.substr(0, 16))).string();
      return 0;
    }
    tx::IdentifyResult Identify(tx::CScoreFile&, std::string* name) override {
      if (name) *name = "fuzz";
      return tx::IdentifyResult::Identified;
    }
    void WriteResults(tx::CScoreFile& r, tx::CStagingFile& page) override {
      PageWriter w(page);
      tx::WriteResults(r, w);
    }
    std::string GetStagingDirectory() override { return Scratch().string(); }
  } roles;
  tx::CRoles hooks;
  hooks.Store = &roles;
  hooks.Questions = &roles;
  hooks.Converter = &roles;
  tx::CTemplateFile file(tx::CTemplateContext{services.Svc, setup, history, posted, hooks});
  file.TemplateUrl = "http://club.example/results/template.htm";
  file.TemplateData = templ;
  // The template is expected to hold exactly one insert point.
  file.ExpectedInserts = 1;
  try {
    // The merge pass, Parse(true), runs only after the check pass succeeds.
    if (file.Parse(false, &record) == tx::OperationResult::ResultSucceeded) (void)file.Parse(true, &record);
  } catch (const tx::CException&) {}

  // The index: the record as its one entry, the same text as the index template.
  record.Path = record.WebPageName.empty() ? "fuzz.htm" : record.WebPageName;
  if (flags & 32) record.SetPdfUploaded(true);
  if (flags & 64) record.SetHandRecordUploaded(true);
  setup.IndexData = {record};
  // The copy kept in the index holds no file stream.
  setup.IndexData.back().File.reset();
  tx::CIndexState index;
  tx::CIndexContext ctx{services.Svc, setup, index, {}};
  struct Site : tx::ISiteTransfer {
    const std::string& Template;
    explicit Site(const std::string& t) : Template(t) {}
    // Every URL fetches the same text, so the index template is the fuzzed template.
    bool Fetch(const std::string&, std::string& out) override {
      out = Template;
      return true;
    }
  } site(templ);
  ctx.Hooks.Site = &site;
  ctx.Hooks.Store = &roles;
  // Captures record and flags by reference; both outlive the CreateIndexPage call that reads the
  // clock.
  ctx.Hooks.Now = [&] { return record.SessionDate + 86400 * int64_t(flags >> 4); };
  try {
    (void)tx::CreateIndexPage(ctx);
  } catch (const tx::CException&) {}
  // The ui is static, so it is cleared before the next input.
  services.Ui.Clear();
  return 0;
}
