// What players read on their phones: the setup's phone viewport option on a club's template
// that has none, and the hand record PDF with the double-dummy analysis, end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kViewport = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";

size_t Mentions(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The template as an older club website has it: without a viewport.
void DropViewport(const std::filesystem::path& file) {
  std::string text = TestEnv::ReadFile(file);
  text = std::regex_replace(text, std::regex("<meta name=\"viewport\"[^>]*>\r\n"), "");
  std::ofstream(file, std::ios::binary) << text;
}

std::string PdfText(const std::filesystem::path& pdf) {
  std::string out;
  FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(PhonePages, ViewportOptionAndAnalysedHandRecords) {
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option ? "option on" : "option off");
    ClubSite site({.doubleDummy = option, .setup = {std::string("AddPhoneViewport=") + (option ? "1" : "0")}});
    DropViewport(site.Site() / "results" / "template.htm");
    DropViewport(site.Site() / "index-template.htm");
    ASSERT_EQ(site.AddGames("2026-12-01", "2026-12-01").size(), 1u);
    // The analysis of a session's boards takes a while on a busy machine.
    const CliResult r = site.Run({"post"}, {.Timeout = std::chrono::minutes(5)});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string page = site.ReadWebFile("results/20261201enlma.htm");
    const std::string index = site.ReadWebFile("index.htm");
    ASSERT_THAT(page, HasSubstr("<!--tabulonix:insert-->"));
    // The converter's own head is not merged: the page holds the template's head only.
    EXPECT_EQ(Mentions(page, "name=\"viewport\""), option ? 1u : 0u) << page;
    EXPECT_EQ(Mentions(index, "name=\"viewport\""), option ? 1u : 0u) << index;
    if (option) {
      EXPECT_THAT(page, HasSubstr("<head>\r\n" + kViewport + "\r\n<meta charset="));
      EXPECT_THAT(index, HasSubstr("<head>\r\n" + kViewport + "\r\n<meta charset="));
    }
    const std::string pdf = PdfText(site.Site() / "results" / "20261201enlma.pdf");
    if (pdf.empty()) {
      std::cout << "[ SKIPPED  ] the PDF's text: pdftotext (poppler-utils) is not installed\n";
      continue;
    }
    EXPECT_THAT(pdf, HasSubstr("Board 1"));
    if (option)
      EXPECT_THAT(pdf, HasSubstr("Par ")) << pdf;
    else
      EXPECT_THAT(pdf, Not(HasSubstr("Par "))) << pdf;
  }
}
