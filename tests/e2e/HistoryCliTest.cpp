// The upload history commands end to end: listing, sorting, CSV, adding by hand, removing by
// the numbers a listing showed, and erasing, each against the stored history file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Cli.h"
#include "TestEnv.h"
#include "documents/AppData.h"
#include "records/ScoreFile.h"

using namespace tx::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The records of `history --csv`, without the heading line.
Rows ParseCsv(const std::string& text, std::vector<std::string>* heading = nullptr) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "every CSV line ends with CR LF";
  if (!rows.empty()) {
    if (heading) *heading = rows.front();
    rows.erase(rows.begin());
  }
  (void)any;
  return rows;
}

std::vector<std::string> Column(const Rows& rows, size_t column) {
  std::vector<std::string> texts;
  for (const auto& r : rows) texts.push_back(column < r.size() ? r[column] : "<missing>");
  return texts;
}

struct HistoryCli : ::testing::Test {
  ScopedEnv tz{"TZ", "UTC"};  // dates shown in local time
  TestEnv env;
  std::string setup = (env.Root() / "club.tsu").string();
  fs::path scores = env.Dir("scores");

  void SetUp() override {
    CliResult r = RunCli({"--setup", setup, "setup", "set", "ScoreFileDirectory=" + scores.string(),
                          "PostFilesModifiedAfter=2014-01-01 00:00:00"});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }

  CliResult Cli(std::vector<std::string> args, const std::string& input = "", bool interactive = false) {
    args.insert(args.begin(), {"--setup", setup});
    if (interactive) args.insert(args.begin(), "--interactive");
    CliOptions options;
    options.Stdin = input;
    return RunCli(args, options);
  }

  Rows Listing(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"history", "--csv"});
    CliResult r = Cli(extra);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return ParseCsv(r.Out);
  }

  // A text score file with identifying keys, padded to make sizes differ.
  fs::path Score(const std::string& name, const std::string& event, size_t padding, int64_t modified) {
    std::string text = "EVENT>" + event + "|SESSION>Monday Eve|SECTION>A|DATE>January 6, 2014|MP LIMITS>none\r\n";
    text += std::string(padding, 'x') + "\r\n";
    fs::path p = env.WriteFile("scores/" + name, text);
    fs::last_write_time(p,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(modified))));
    return p;
  }

  // Stores a history of records made here, as a posting run would have left it.
  void StoreHistory(const std::vector<tx::CScoreFile>& records) {
    tx::AppData data;
    for (const auto& r : records) data.History.Add(r);
    ASSERT_TRUE(tx::SaveData(env.Svc, data));
  }

  static tx::CScoreFile Record(const std::string& name, uint64_t size, int64_t posted) {
    tx::CScoreFile r;
    r.Path = "/club/scores/" + name;
    r.Size = size;
    r.Posted = posted;
    r.Modified = posted ? posted - 3600 : 1389000000;
    r.Event = "Monday Pairs";
    r.Section = "A";
    r.Limits = "none";
    r.Hash.Bytes()[0] = uint8_t(size);
    r.Hash.Bytes()[1] = uint8_t(size >> 8);
    r.Hash.Bytes()[2] = uint8_t(size >> 16);
    if (posted) r.WebPageName = "results/" + name.substr(0, name.find('.')) + ".htm";
    return r;
  }
};

const char* const kHeadings[] = {
    "Pathname", "Flags",   "Hand Records", "Size", "Modified", "Destination Path", "Destination Insert", "Posted",
    "Event",    "Session", "Sec",          "Date", "Limits"};

TEST_F(HistoryCli, TableCsvAndSortClicks) {
  tx::CScoreFile a = Record("a.txt", 12345, 1389100000);
  a.SetPdfUploaded(true);
  a.SetHandRecordUploaded(true);
  a.HandRecordPath = "/club/scores/a.pbn";
  a.Event = "Pairs, \"Open\"";  // needs quoting in CSV
  tx::CScoreFile b = Record("b.txt", 999, 1389300000);
  tx::CScoreFile c = Record("c.txt", 1234567, 1389200000);
  tx::CScoreFile d = Record("d.txt", 50000, 0);
  d.SetAddedByHand(true);
  d.SetPdfUploaded(true);
  StoreHistory({a, b, c, d});

  // The wide table: every heading, the sort mark, the texts of the columns, latest posted first.
  CliResult table = Cli({"history", "--wide"});
  ASSERT_EQ(table.Status, 0) << table.Err;
  for (const char* heading : kHeadings) EXPECT_THAT(table.Out, HasSubstr(heading));
  EXPECT_THAT(table.Out, HasSubstr("Posted ^"));
  EXPECT_THAT(table.Out, HasSubstr("1,234,567 bytes"));
  EXPECT_THAT(table.Out, HasSubstr("  999 bytes"));  // right-aligned
  EXPECT_THAT(table.Out, HasSubstr("4 records"));
  const size_t pb = table.Out.find("/b.txt"), pc = table.Out.find("/c.txt"), pa = table.Out.find("/a.txt");
  EXPECT_TRUE(pb < pc && pc < pa) << table.Out;

  std::vector<std::string> heading;
  CliResult csv = Cli({"history", "--csv"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  Rows rows = ParseCsv(csv.Out, &heading);
  std::vector<std::string> expectHeading{"Row"};
  expectHeading.insert(expectHeading.end(), std::begin(kHeadings), std::end(kHeadings));
  EXPECT_EQ(heading, expectHeading);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_THAT(Column(rows, 0), ElementsAre("1", "2", "3", "4"));
  EXPECT_THAT(Column(rows, 1),
              ElementsAre("/club/scores/b.txt", "/club/scores/c.txt", "/club/scores/a.txt", "/club/scores/d.txt"));
  // Row of a.txt: flags, hand records, size, destination, insert, event, section, date, limits.
  const std::vector<std::string>& ra = rows[2];
  EXPECT_EQ(ra[2], "FN");
  EXPECT_EQ(ra[3], "/club/scores/a.pbn");
  EXPECT_EQ(ra[4], "12,345 bytes");
  EXPECT_EQ(ra[6], "results/a.htm");
  EXPECT_EQ(ra[7], "0");
  EXPECT_EQ(ra[9], "Pairs, \"Open\"");
  EXPECT_EQ(ra[11], "A");
  EXPECT_EQ(ra[12], "01/07/14");  // no date in the name: the file's own
  EXPECT_EQ(ra[13], "none");
  // Added by hand: "AF", never posted, no destination.
  EXPECT_EQ(rows[3][2], "AF");
  EXPECT_EQ(rows[3][6], "");
  EXPECT_EQ(rows[3][8], "");

  // Size twice, then Posted: largest first, smallest first, latest posted first.
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> sizes;
    const char* mark;
  } cases[] = {
      {{"--sort", "Size"}, {"1,234,567 bytes", "50,000 bytes", "12,345 bytes", "999 bytes"}, "Size ^"},
      {{"--sort", "Size", "--sort", "size"},
       {"999 bytes", "12,345 bytes", "50,000 bytes", "1,234,567 bytes"},
       "Size v"},
      {{"--sort", "Size", "--sort", "Size", "--sort", "Posted"},
       {"999 bytes", "1,234,567 bytes", "12,345 bytes", "50,000 bytes"},
       "Posted ^"},
      {{"--sort=4", "--reverse"}, {"999 bytes", "12,345 bytes", "50,000 bytes", "1,234,567 bytes"}, "Size v"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args{"history"};
    args.insert(args.end(), k.options.begin(), k.options.end());
    CliResult shown = Cli(args);
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_THAT(shown.Out, HasSubstr(k.mark)) << ::testing::PrintToString(k.options);
    args.push_back("--csv");
    EXPECT_THAT(Column(ParseCsv(Cli(args).Out), 4), ElementsAreArray(k.sizes)) << ::testing::PrintToString(k.options);
  }

  for (std::vector<std::string> bad :
       {std::vector<std::string>{"history", "--sort", "Colour"}, {"history", "--sort"}, {"history", "--tsv"}}) {
    CliResult r = Cli(bad);
    EXPECT_EQ(r.Status, 64) << ::testing::PrintToString(bad);
  }
}

TEST_F(HistoryCli, RemoveTakesRowsAsTheLastListingNumberedThem) {
  StoreHistory({Record("a.txt", 300, 1389100000), Record("b.txt", 100, 1389300000), Record("c.txt", 400, 1389200000),
                Record("d.txt", 200, 1389400000)});
  // Listed by size, rows 1 and 3 are c.txt (400) and d.txt (200), not the latest posted.
  CliResult listed = Cli({"history", "--sort", "Size"});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  CliResult removed = Cli({"history", "remove", "3", "1"});
  ASSERT_EQ(removed.Status, 0) << removed.Err;
  EXPECT_THAT(removed.Out, HasSubstr("Removed row 1: /club/scores/c.txt"));
  EXPECT_THAT(removed.Out, HasSubstr("Removed row 3: /club/scores/d.txt"));
  EXPECT_THAT(Column(Listing(), 1), ElementsAre("/club/scores/b.txt", "/club/scores/a.txt"));
  EXPECT_THAT(env.LogLines(), ::testing::Contains("View History: Changes committed"));

  // The listing just made is by Posted (the default); an explicit order wins over the saved one.
  CliResult byPosted = Cli({"history", "remove", "--sort", "Size", "2"});
  ASSERT_EQ(byPosted.Status, 0) << byPosted.Err;
  EXPECT_THAT(byPosted.Out, HasSubstr("/club/scores/b.txt"));
  EXPECT_THAT(Column(Listing(), 1), ElementsAre("/club/scores/a.txt"));

  // Bad rows change nothing.
  CliResult outOfRange = Cli({"history", "remove", "1", "5"});
  EXPECT_EQ(outOfRange.Status, 1);
  EXPECT_THAT(outOfRange.Err, HasSubstr("there is no row 5"));
  for (const char* bad : {"0", "x", "-1"}) EXPECT_EQ(Cli({"history", "remove", bad}).Status, 64) << bad;
  EXPECT_EQ(Cli({"history", "remove"}).Status, 64);
  EXPECT_EQ(Listing().size(), 1u);
}

TEST_F(HistoryCli, AddByHandFindsARemovedFileAgain) {
  Score("140106E.txt", "Monday Pairs", 10, 1389050000);
  Score("140107E.txt", "Tuesday Pairs", 20, 1389150000);
  const fs::path wed = Score("140108A.txt", "Wednesday Pairs", 30, 1389250000);

  CliResult all = Cli({"history", "add", "--all"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  EXPECT_THAT(all.Out, HasSubstr("Added: " + wed.string()));
  Rows rows = Listing();
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r[2], "A") << r[1];
  EXPECT_THAT(env.LogLines(), ::testing::Contains("View History: Add=[" + wed.string() + "]"));

  CliResult none = Cli({"history", "add", "--all"});
  EXPECT_EQ(none.Status, 1) << none.Err;  // nothing could be added: a failure
  EXPECT_THAT(none.Err, HasSubstr("There are no new score files"));

  // Remove the Wednesday file by its row; adding it by name finds it again.
  rows = Listing();
  size_t row = 0;
  while (row < rows.size() && rows[row][1] != wed.string()) ++row;
  ASSERT_LT(row, rows.size());
  ASSERT_EQ(Cli({"history", "remove", std::to_string(row + 1)}).Status, 0);
  EXPECT_EQ(Listing().size(), 2u);
  CliResult again = Cli({"history", "add", wed.string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_THAT(Column(Listing(), 1), ::testing::Contains(wed.string()));

  // A file that is not a new score file of the folder is named in the error.
  const fs::path stray = env.WriteFile("elsewhere/x.txt", "EVENT>x\r\n");
  CliResult wrong = Cli({"history", "add", stray.string()});
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_THAT(wrong.Err, HasSubstr(stray.string() + " is not a new score file"));
}

TEST_F(HistoryCli, AddChosenInTheListOrCanceledByTheEndOfInput) {
  Score("140106E.txt", "Monday Pairs", 10, 1389050000);
  Score("140107E.txt", "Tuesday Pairs", 20, 1389150000);
  // Newest first: row 1 is the Tuesday file. Rows start unchecked; OK needs one checked.
  CliResult chosen = Cli({"history", "add"}, "ok\n1\n\n", true);
  ASSERT_EQ(chosen.Status, 0) << chosen.Err;
  EXPECT_THAT(chosen.Err, HasSubstr("Add Score Files"));
  EXPECT_THAT(chosen.Err, HasSubstr("Check at least one file first"));
  EXPECT_THAT(Column(Listing(), 1), ElementsAre((scores / "140107E.txt").string()));

  // The input ends before OK: nothing is added, and the command ends.
  CliResult ended = Cli({"history", "add"}, "1\n", true);
  EXPECT_EQ(ended.Status, 2) << ended.Err;
  EXPECT_FALSE(ended.TimedOut);
  EXPECT_EQ(Listing().size(), 1u);
  EXPECT_THAT(env.LogLines(), ::testing::Contains("View History: Changes canceled"));
}

TEST_F(HistoryCli, MissingScoreFolderIsAnError) {
  ASSERT_EQ(Cli({"setup", "set", "ScoreFileDirectory=" + (env.Root() / "gone").string()}).Status, 0);
  CliResult r = Cli({"history", "add", "--all"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(r.Err, HasSubstr("The score file directory cannot be read"));
  EXPECT_THAT(r.Err, HasSubstr((env.Root() / "gone").string()));
  EXPECT_THAT(r.Err, Not(HasSubstr("There are no new score files")));
}

TEST_F(HistoryCli, EraseOnlyWhenSaidSo) {
  auto count = [&] { return Listing().size(); };
  StoreHistory({Record("a.txt", 300, 1389100000), Record("b.txt", 100, 1389300000)});

  // Without a terminal and without --yes nothing is erased.
  CliResult fixed = Cli({"erase-history"});
  EXPECT_EQ(fixed.Status, 1);
  EXPECT_THAT(fixed.Err, HasSubstr("--yes"));
  // Asked: an empty answer and the end of input keep the history.
  for (const char* input : {"\n", ""}) {
    CliResult asked = Cli({"erase-history"}, input, true);
    EXPECT_EQ(asked.Status, 2) << asked.Err;
    EXPECT_THAT(asked.Err, HasSubstr("Are you sure you want to erase the Upload History?"));
    EXPECT_THAT(asked.Err, HasSubstr("[Cancel]"));
    EXPECT_EQ(count(), 2u) << "input '" << input << "'";
  }
  CliResult no = Cli({"erase-history"}, "c\n", true);
  EXPECT_EQ(no.Status, 2);
  EXPECT_EQ(count(), 2u);

  // A save that fails is a failure, and the stored history stays.
  fs::permissions(setup, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CliResult unsaved = Cli({"erase-history", "--yes"});
  EXPECT_EQ(unsaved.Status, 1) << unsaved.Err;
  EXPECT_THAT(unsaved.Err, HasSubstr("could not be saved"));
  fs::permissions(setup, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(count(), 2u);

  CliResult ok = Cli({"erase-history"}, "ok\n", true);
  EXPECT_EQ(ok.Status, 0) << ok.Err;
  EXPECT_EQ(count(), 0u);
  EXPECT_THAT(env.LogLines(), ::testing::Contains("History erased"));

  StoreHistory({Record("c.txt", 5, 1389100000)});
  CliResult yes = Cli({"erase-history", "--yes"});
  EXPECT_EQ(yes.Status, 0) << yes.Err;
  EXPECT_EQ(count(), 0u);
  CliResult empty = Cli({"erase-history", "--yes"});
  EXPECT_EQ(empty.Status, 0);
  EXPECT_THAT(empty.Err, HasSubstr("The upload history is empty."));
}

}  // namespace
