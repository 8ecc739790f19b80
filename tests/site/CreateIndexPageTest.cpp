/*
 * Tests building the results index pages from the setup's index data and a template fetched from
 * the website. The fixture serves the template from memory, fixes the clock at noon on 10 January
 * 2014 and stages pages in the test's private folder; tests read the written pages and compare
 * them with rows built here. Cases cover the multi-page layout (main page, month pages, by-month
 * page), the single page, the insert and end marker rules, failure messages, and escaping of text
 * and paths taken from score files.
 */
#include "site/CreateIndexPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdlib>

#include "IndexTestSupport.h"
#include "OnWindows.h"
#include "PageElements.h"
#include "platform/Errors.h"

using namespace tx;
using namespace tx::test;
namespace fs = std::filesystem;
using ::testing::ElementsAre;

namespace {

// Short names for the two flags that give a row its PDF link and its hand record link.
constexpr uint32_t Pdf = CScoreFile::PdfUploaded;
constexpr uint32_t Hand = CScoreFile::HandRecordUploaded;

// The template mixes CR LF and LF and puts blanks around the insert marker; written pages use CR
// LF throughout and keep the marker line as it stood.
const char* const kTemplate = "<html>\r\n<body>\n<table>\n  <!--tabulonix:index-->  \n</table>\n</body>\n</html>";

// Builds the expected page for kTemplate: the given body follows the marker line and is closed by
// the end marker, with every line ending turned into CR LF.
std::string Wrap(const std::string& body) {
  return Crlf("<html>\n<body>\n<table>\n  <!--tabulonix:index-->  \n" + body +
              "<!--tabulonix:indexend-->\n</table>\n</body>\n</html>\n");
}

// Two years of results, now Friday 10 January 2014 at noon.
void AddGoldenEntries(IndexFixture& f) {
  // Entries span March 2013, December 2013 and January 2014, plus one before OldestToIndex and one
  // with no date; neither of those two appears on any page.
  f.Setup.SetFlag(setupflag::MultiPageIndex | setupflag::LinkPdfHandRecords | setupflag::LinkComputerHandRecords, true);
  f.Setup.OldestToIndex = Local(2013, 1, 1);
  f.Add("Spring Sectional", "Friday Aft", "A", "March 15, 2013", Local(2013, 3, 15), "2013\\03\\20130315aa.htm");
  // The hand record link is named after the web page with the hand record's extension in lower
  // case, not after the hand record file, and is labelled with that extension in capitals.
  f.Add("Club Pairs", "Thursday Eve", "A", "January 9, 2014", Local(2014, 1, 9), "2014\\01\\20140109eac.htm",
        Pdf | Hand, "C:\\hands\\0109.PBN");
  f.Add("Open Pairs", "Tuesday Aft", "B", "January 7, 2014", Local(2014, 1, 7), "2014\\01\\20140107anlb.htm");
  // In the expected pages this lowercase section a comes before section B of the same date.
  f.Add("Open Pairs", "Tuesday Aft", "a", "January 7, 2014", Local(2014, 1, 7), "2014\\01\\20140107anla.htm", Pdf);
  f.Add("Swiss", "Saturday Morn", "A", "January 4, 2014", Local(2014, 1, 4), "2014\\01\\20140104mnla.htm");
  // An empty event name makes the row use the web page's file name as its link text, and the .dup
  // hand record gives a DUP link.
  f.Add("", "Friday Aft", "C", "January 3, 2014", Local(2014, 1, 3), "2014\\01\\20140103anlc.htm", Hand, "x.dup");
  f.Add("Club Pairs", "Thursday Eve", "A", "January 2, 2014", Local(2014, 1, 2), "2014\\01\\20140102eac.htm");
  f.Add("Holiday Pairs", "Friday Eve", "A", "December 20, 2013", Local(2013, 12, 20), "2013\\12\\20131220ea.htm");
  f.Add("Club Pairs", "Friday Eve", "A", "December 6, 2013", Local(2013, 12, 6), "2013\\12\\20131206ea.htm");
  f.Add("Too Old", "Friday Eve", "A", "December 28, 2012", Local(2012, 12, 28), "2012\\12\\20121228ea.htm");
  f.Add("No Date", "Friday Eve", "A", "", 0, "nodate.htm");
}

// Row links are the website URL plus the score file directory, followed by the stored path with
// its backslashes turned into slashes.
const std::string kSite = "http://club.example/results/";

// Builds one expected row: date, session, section, the linked event name, and a cell of extra
// links.
std::string Row(const std::string& date, const std::string& session, const std::string& section,
                const std::string& path, const std::string& name, const std::string& links) {
  return "<tr><td>" + date + "</td><td>" + session + "</td><td>" + section + "</td><td><a href=\"" + kSite + path +
         "\">" + name + "</a></td><td>" + links + "</td></tr>\n";
}

// Sessions are shown spelled out: Thursday Eve is written as Thursday Evening, Aft as Afternoon,
// Morn as Morning.
const std::string kJan9 =
    Row("January 9, 2014", "Thursday Evening", "A", "2014/01/20140109eac.htm", "Club Pairs",
        "[<a href=\"" + kSite + "2014/01/20140109eac.pdf\"><small>PDF</small></a>] [<a href=\"" + kSite +
            "2014/01/20140109eac.pbn\" type=\"application/octet-stream\"><small>PBN</small></a>]");
const std::string kJan7a = Row("January 7, 2014", "Tuesday Afternoon", "a", "2014/01/20140107anla.htm", "Open Pairs",
                               "[<a href=\"" + kSite + "2014/01/20140107anla.pdf\"><small>PDF</small></a>]");
const std::string kJan7b =
    Row("January 7, 2014", "Tuesday Afternoon", "B", "2014/01/20140107anlb.htm", "Open Pairs", "");
const std::string kJan4 = Row("January 4, 2014", "Saturday Morning", "A", "2014/01/20140104mnla.htm", "Swiss", "");
const std::string kJan3 =
    Row("January 3, 2014", "Friday Afternoon", "C", "2014/01/20140103anlc.htm", "20140103anlc.htm",
        "[<a href=\"" + kSite + "2014/01/20140103anlc.dup\" type=\"application/octet-stream\"><small>DUP</small></a>]");
const std::string kJan2 = Row("January 2, 2014", "Thursday Evening", "A", "2014/01/20140102eac.htm", "Club Pairs", "");
const std::string kDec20 =
    Row("December 20, 2013", "Friday Evening", "A", "2013/12/20131220ea.htm", "Holiday Pairs", "");
const std::string kDec6 = Row("December 6, 2013", "Friday Evening", "A", "2013/12/20131206ea.htm", "Club Pairs", "");
const std::string kMar15 =
    Row("March 15, 2013", "Friday Afternoon", "A", "2013/03/20130315aa.htm", "Spring Sectional", "");
// Closes one table body and opens the next, which is how a new week is set apart.
const std::string kNewWeek = "</tbody><tbody>\n";

}  // namespace

TEST(CreateIndexPage, MultiPageGolden) {
  TX_LINUX_ONLY("the pages are checked by a Python script started with std::system");
  IndexFixture f;
  f.Template = kTemplate;
  AddGoldenEntries(f);
  // A page of an earlier index that must not survive, and an unrelated file that must.
  f.Env.WriteFile("staging/index200001.htm", "old");
  f.Env.WriteFile("staging/other.htm", "keep");

  ASSERT_TRUE(CreateIndexPage(f.Ctx));
  EXPECT_TRUE(f.Index.IndexCreated);
  // The template is fetched once, from the site URL plus the template name, without the score file
  // directory.
  EXPECT_THAT(f.Fetched, ElementsAre("http://club.example/indextemplate.htm"));
  std::vector<std::string> names;
  // The pages are listed as the main page, then month pages newest first, then the by-month page;
  // the main and by-month pages carry year and month zero.
  for (const CIndexPage& p : f.Index.IndexPages) names.push_back(fmt::format("{} {} {}", p.FileName, p.Year, p.Month));
  EXPECT_THAT(names, ElementsAre("index.htm 0 0", "index201401.htm 2014 1", "index201312.htm 2013 12",
                                 "index201303.htm 2013 3", "indexByMonth.htm 0 0"));
  EXPECT_FALSE(fs::exists(f.Staging / "index200001.htm"));
  EXPECT_TRUE(fs::exists(f.Staging / "other.htm"));

  // The main page: the Saturday row opens a new week after Tuesday; Friday 3 (7 days old)
  // stays with it; Thursday 2 (8 days old) gives way to the link to the older results.
  EXPECT_EQ(f.Page("index.htm"),
            Wrap("<tbody>\n" + kJan9 + kJan7a + kJan7b + kNewWeek + kJan4 + kJan3 +
                 "<tr><td><a href=\"indexByMonth.htm\"><em>Older results...</em></a></td></tr>\n</tbody>\n"));
  // A month page lists all of its entries, January 2 included, with week breaks but no
  // older-results row.
  EXPECT_EQ(f.Page("index201401.htm"),
            Wrap("<tbody>\n" + kJan9 + kJan7a + kJan7b + kNewWeek + kJan4 + kJan3 + kJan2 + "</tbody>\n"));
  // Same weekday two weeks apart: a new week as well.
  EXPECT_EQ(f.Page("index201312.htm"), Wrap("<tbody>\n" + kDec20 + kNewWeek + kDec6 + "</tbody>\n"));
  EXPECT_EQ(f.Page("index201303.htm"), Wrap("<tbody>\n" + kMar15 + "</tbody>\n"));
  // The by-month page lists years newest first with months in calendar order, one table body per
  // year.
  EXPECT_EQ(f.Page("indexByMonth.htm"), Wrap("<tbody>\n"
                                             "<tr><td>2014</td><td>\n"
                                             " <a href=\"index201401.htm\">Jan</a>\n"
                                             "</td></tr>\n"
                                             "</tbody><tbody>\n"
                                             "<tr><td>2013</td><td>\n"
                                             " <a href=\"index201303.htm\">Mar</a>\n"
                                             " <a href=\"index201312.htm\">Dec</a>\n"
                                             "</td></tr>\n"
                                             "</tbody>\n"));

  // The check script gets each page's path as a quoted argument and must exit with status zero.
  std::string command = "/usr/bin/python3 " + std::string(TX_SOURCE_DIR) + "/tests/site/check_html.py";
  for (const CIndexPage& p : f.Index.IndexPages) command += " '" + (f.Staging / p.FileName).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(CreateIndexPage, SinglePageListsEverythingWithoutLinksCell) {
  IndexFixture f;
  f.Template = kTemplate;
  AddGoldenEntries(f);
  // Clearing the multi-page and link flags gives one page with every entry after the cut-off,
  // ending with the March 2013 row, and no links cell.
  f.Setup.SetFlag(setupflag::MultiPageIndex | setupflag::LinkPdfHandRecords | setupflag::LinkComputerHandRecords,
                  false);
  ASSERT_TRUE(CreateIndexPage(f.Ctx));
  ASSERT_EQ(f.Index.IndexPages.size(), 1u);
  std::string page = f.Page("index.htm");
  EXPECT_EQ(page.find("Older results"), std::string::npos);
  EXPECT_EQ(page.find("<td></td>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"" + kSite + "2013/03/20130315aa.htm\">Spring Sectional</a></td></tr>\r\n</tbody>\r\n"),
            std::string::npos);
  EXPECT_EQ(page.find("Too Old"), std::string::npos);
  EXPECT_EQ(page.find("No Date"), std::string::npos);
  // The status line reports exactly these three steps, in this order.
  EXPECT_THAT(
      f.Env.Sink.TextsFor(StatusCode::StatusLine),
      ElementsAre("Downloading indexing template file", "Creating local index page", "Local index page created"));
}

TEST(CreateIndexPage, EmptyAndRecentOnlyIndexes) {
  // With no entries, either layout gives one page whose table body is empty.
  for (bool multi : {false, true}) {
    IndexFixture f;
    f.Template = kTemplate;
    f.Setup.SetFlag(setupflag::MultiPageIndex, multi);
    ASSERT_TRUE(CreateIndexPage(f.Ctx));
    ASSERT_EQ(f.Index.IndexPages.size(), 1u) << multi;
    EXPECT_EQ(f.Page("index.htm"), Wrap("<tbody>\n</tbody>\n"));
  }
  // All within the last week: no "Older results..." row, then an empty by-month page.
  IndexFixture f;
  f.Template = kTemplate;
  f.Setup.SetFlag(setupflag::MultiPageIndex, true);
  f.Add("Club Pairs", "Thursday Eve", "A", "January 9, 2014", Local(2014, 1, 9), "a.htm");
  f.Add("Club Pairs", "Friday Eve", "A", "January 3, 2014", Local(2014, 1, 3), "b.htm");
  // Only the main and by-month pages are listed here, and the by-month page body is empty.
  ASSERT_TRUE(CreateIndexPage(f.Ctx));
  ASSERT_EQ(f.Index.IndexPages.size(), 2u);
  EXPECT_EQ(f.Index.IndexPages[1].FileName, "indexByMonth.htm");
  EXPECT_EQ(f.Page("index.htm").find("Older"), std::string::npos);
  EXPECT_EQ(f.Page("indexByMonth.htm"), Wrap("<tbody>\n</tbody>\n"));
}

// With nothing in the last week, the main page still shows the newest entry and then the
// older-results link. The second entry appears only on the December page, which makes three pages.
TEST(CreateIndexPage, AllOlderThanAWeekListsTheNewestFirst) {
  IndexFixture f;
  f.Template = kTemplate;
  f.Setup.SetFlag(setupflag::MultiPageIndex, true);
  f.Add("One", "Friday Eve", "A", "December 20, 2013", Local(2013, 12, 20), "a.htm");
  f.Add("Two", "Friday Eve", "A", "December 13, 2013", Local(2013, 12, 13), "b.htm");
  ASSERT_TRUE(CreateIndexPage(f.Ctx));
  std::string main = f.Page("index.htm");
  EXPECT_NE(main.find(">One</a>"), std::string::npos);
  EXPECT_EQ(main.find(">Two</a>"), std::string::npos);
  EXPECT_NE(main.find("Older results..."), std::string::npos);
  EXPECT_EQ(f.Index.IndexPages.size(), 3u);
}

// Text between the insert marker and the end marker is replaced. Text before an end marker on its
// line is dropped, text after it stays, and a missing end marker is written. A second marker line
// is copied as it is, and a marker sharing its line with text does not count.
TEST(CreateIndexPage, EndMarkerRule) {
  struct Case {
    const char* name;
    std::string templ;
    std::string expected;
  } cases[] = {
      {"old table between the markers is replaced",
       "top\n<!--tabulonix:index-->\n<tr><td>old</td></tr>\n<!--tabulonix:indexend--> tail\nbottom\n",
       "top\n<!--tabulonix:index-->\n<tbody>\n</tbody>\n<!--tabulonix:indexend--> tail\nbottom\n"},
      {"text before the end marker on its line is dropped",
       "<!--tabulonix:index-->\nold<!--tabulonix:indexend-->\nbottom",
       "<!--tabulonix:index-->\n<tbody>\n</tbody>\n<!--tabulonix:indexend-->\nbottom\n"},
      {"no end marker: one is written", "<!--tabulonix:index-->\r\nbottom\r\n",
       "<!--tabulonix:index-->\n<tbody>\n</tbody>\n<!--tabulonix:indexend-->\nbottom\n"},
      {"a second marker is an ordinary line", "<!--tabulonix:index-->\n<!--tabulonix:index-->\n",
       "<!--tabulonix:index-->\n<tbody>\n</tbody>\n<!--tabulonix:indexend-->\n<!--tabulonix:index-->\n"},
      {"marker with text after it is not a marker; the next one is",
       "<!--tabulonix:index--> x\n\t<!--tabulonix:index-->\t\n",
       "<!--tabulonix:index--> x\n\t<!--tabulonix:index-->\t\n<tbody>\n</tbody>\n<!--tabulonix:indexend-->\n"},
  };
  // No entries are added, so each inserted table is an empty body, and every line of the output
  // ends in CR LF.
  for (const Case& c : cases) {
    IndexFixture f;
    f.Template = c.templ;
    ASSERT_TRUE(CreateIndexPage(f.Ctx)) << c.name;
    EXPECT_EQ(f.Page("index.htm"), Crlf(c.expected)) << c.name;
  }
}

TEST(CreateIndexPage, Failures) {
  {
    IndexFixture f;
    // An empty website URL fails with a message naming the missing setting.
    f.Setup.WebsiteUrl.clear();
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_EQ(f.Env.Ui.LastBox().Text, "Setup required: Website URL");
  }
  {
    IndexFixture f;
    f.Setup.IndexTemplateFilename.clear();
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_EQ(f.Env.Ui.LastBox().Text, "Setup required: Website: Index Template Filename");
    EXPECT_EQ(f.Env.Ui.LastBox().Icon, MbIcon::Error);
  }
  {
    IndexFixture f;
    // When Fetch returns false, CreateIndexPage fails and shows no box of its own.
    f.Fetch = [](const std::string&, std::string&) { return false; };
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_EQ(f.Env.Ui.BoxCount(), 0u);
  }
  {
    // A template that is not there: the message names the setting to check, the server's
    // reply stays as the detail.
    IndexFixture f;
    // A nonempty FetchError makes FetchQuietly fail, and its text becomes the detail in the
    // message.
    f.FetchError = "http://club.example/indextemplate.htm: HTTP Status=404: Not Found";
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_EQ(f.Env.Ui.LastBox().Text,
              "Cannot download the index template http://club.example/indextemplate.htm: HTTP Status=404: "
              "Not Found\r\n\r\nCheck Index Template Filename in Setup > Website.");
    EXPECT_EQ(f.Env.Ui.LastBox().Icon, MbIcon::Error);
  }
  {
    IndexFixture f;
    // The marker shares its line with other text, so it is not found; the message names the
    // template file and the marker.
    f.Template = "<html>\n<!--tabulonix:index--> not alone\n</html>\n";
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_FALSE(f.Index.IndexCreated);
    EXPECT_EQ(f.Env.Ui.LastBox().Text,
              "indextemplate.htm\r\nThe index URL does not contain the required insert marker:\r\n"
              "<!--tabulonix:index-->\r\n(The marker must be on a line by itself.)");
  }
  {
    // A character a one-byte page cannot hold is written as a character reference, so no
    // stored title can stop the index.
    IndexFixture f;
    f.Template = kTemplate;
    f.Add("\xC5\x81ukasz Cup \xE2\x82\xAC", "Friday Eve", "A", "January 3, 2014", Local(2014, 1, 3), "a.htm");
    // The call still succeeds with no box, and the bytes outside ASCII come out as numeric
    // character references.
    EXPECT_TRUE(CreateIndexPage(f.Ctx));
    EXPECT_TRUE(f.Index.IndexCreated);
    EXPECT_EQ(f.Env.Ui.BoxCount(), 0u);
    EXPECT_THAT(f.Page("index.htm"), ::testing::HasSubstr("&#321;ukasz Cup &#8364;"));
  }
  {
    // The staging directory's own failure abandons the operation.
    IndexFixture f;
    f.Template = kTemplate;
    // QuietAbort thrown by the staging hook passes through CreateIndexPage unchanged, and no index
    // is marked as created.
    f.GetStagingDirectory = []() -> std::string { throw QuietAbort{}; };
    EXPECT_THROW(CreateIndexPage(f.Ctx), QuietAbort);
    EXPECT_FALSE(f.Index.IndexCreated);
  }
  {
    // A page that cannot be created: the file error's own box.
    IndexFixture f;
    f.Template = kTemplate;
    // A folder sitting where index.htm must be written makes the write fail, and exactly one box
    // is shown.
    fs::create_directories(f.Staging / "index.htm");
    EXPECT_FALSE(CreateIndexPage(f.Ctx));
    EXPECT_EQ(f.Env.Ui.BoxCount(), 1u);
  }
}

TEST(CreateIndexPage, TextFromScoreFilesAndListingsIsShownNotObeyed) {
  TX_LINUX_ONLY("the pages are checked by a Python script started with std::system");
  IndexFixture f;
  f.Template = kTemplate;
  f.Setup.SetFlag(setupflag::MultiPageIndex | setupflag::LinkPdfHandRecords | setupflag::LinkComputerHandRecords, true);
  const std::string hostile = "<script>alert(1)</script> \"&' <b onclick=x>";
  // Every text field and both paths carry quotes, angle brackets, ampersands, blanks or a hash.
  f.Add(hostile.c_str(), ("Mon\" onmouseover=\"x" + hostile).c_str(), "A'\"<i>", "January 9, 2014 <hr>",
        Local(2014, 1, 9), "2014\\01\\it's \"q\" #1.htm", Pdf | Hand, "it's \"q\" #1.pbn");
  // Index data naming files above the score file folder (as a listing once could) is not linked.
  f.Add("Outside", "Friday Eve", "A", "January 8, 2014", Local(2014, 1, 8), "..\\x.htm");
  f.Add("Outside", "Friday Eve", "A", "January 8, 2014", Local(2014, 1, 8), "/etc/passwd");
  ASSERT_TRUE(CreateIndexPage(f.Ctx));

  const std::string page = f.Page("index.htm");
  // In the href the backslash becomes a slash and the apostrophe, quotes, blanks and hash are
  // percent-encoded. The event text is entity-escaped with the apostrophe left as it is.
  EXPECT_NE(page.find("<a href=\"http://club.example/results/2014/01/it%27s%20%22q%22%20%231.htm\">"
                      "&lt;script&gt;alert(1)&lt;/script&gt; &quot;&amp;' &lt;b onclick=x&gt;</a>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("2014/01/it%27s%20%22q%22%20%231.pdf"), std::string::npos);
  EXPECT_EQ(page.find("Outside"), std::string::npos);
  // Both entries outside the score file folder are dropped; the log names the left-out path with
  // its backslash written in escaped form.
  EXPECT_THAT(f.Env.LogLines(), ::testing::Contains("Index entry left out=[..\\x5Cx.htm]: not a file inside the "
                                                    "score file folder"));

  std::vector<fs::path> pages;
  for (const CIndexPage& p : f.Index.IndexPages) pages.push_back(f.Staging / p.FileName);
  // The last item collected is the pages' text; the rest must be only the element and attribute
  // names of the template and the generated table.
  std::vector<std::string> found = tx::test::PageElements(pages);
  ASSERT_FALSE(found.empty());
  const std::string text = found.back();
  found.pop_back();
  // The template's elements and the table's own, nothing from the entry.
  EXPECT_THAT(found, ElementsAre("A a href", "A a type", "E a", "E body", "E html", "E small", "E table", "E tbody",
                                 "E td", "E tr"));
  // Session and section are shown as the codes read from them; the texts as they stand.
  EXPECT_NE(text.find("January 9, 2014 <hr>ThursdayA" + hostile), std::string::npos) << text;
}
