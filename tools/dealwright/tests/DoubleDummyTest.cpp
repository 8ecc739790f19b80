#include <gtest/gtest.h>

#include "Deal.h"
#include "DoubleDummy.h"
#include "HandRecords.h"
#include "TestSupport.h"

namespace dwtest {
namespace {

using Table = std::array<std::array<int, 5>, 4>;

// North all spades, East all hearts, South all diamonds, West all clubs.
const char* const kOneSuitEach = "N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432";

dw::Deal PbnDeal(int board, const std::string& deal) {
  std::vector<std::string> warnings;
  const std::string text = "[Board \"" + std::to_string(board) + "\"]\n[Deal \"" + deal + "\"]\n";
  return dw::ReadPbn(text, warnings).Deals.at(0);
}

const char* const kSuits[4] = {"S", "H", "D", "C"};

}  // namespace

TEST(DoubleDummy, EachHandHoldingOneSuit) {
  std::vector<dw::Deal> deals{PbnDeal(1, kOneSuitEach), PbnDeal(2, kOneSuitEach)};
  dw::AnalyseDeals(deals);
  // Rows N E S W, columns NT S H D C. In no trump the opening leader runs a whole suit; in a
  // suit the side that holds it takes every trick.
  const Table expected{{{0, 13, 0, 13, 0}, {0, 0, 13, 0, 13}, {0, 13, 0, 13, 0}, {0, 0, 13, 0, 13}}};
  for (const dw::Deal& d : deals) {
    ASSERT_TRUE(d.DoubleDummy);
    EXPECT_EQ(*d.DoubleDummy, expected) << "board " << d.Board;
    ASSERT_TRUE(d.Par);
  }
  // Both sides make a grand slam; spades outrank hearts, and 7NT by East-West would go down
  // thirteen, so 7S by North-South is par whoever deals.
  EXPECT_EQ(deals[0].Par->Score, 1510);  // board 1: nobody vulnerable
  EXPECT_EQ(dw::ParContractsText(*deals[0].Par, kSuits), "7S NS");
  EXPECT_EQ(dw::ParScoreText(*deals[0].Par), "NS +1510");
  EXPECT_EQ(deals[1].Par->Score, 2210);  // board 2: North-South vulnerable
  EXPECT_EQ(dw::ParContractsText(*deals[1].Par, kSuits), "7S NS");
}

TEST(DoubleDummy, TablesAndParOfWorkedDeals) {
  struct Row {
    int Board;
    const char* Deal;
    Table Tricks;  // N E S W by NT S H D C
    int Score;
    const char* Contracts;
  };
  const Row rows[] = {
      // North holds every top card. In no trump and spades North never loses the lead: 13
      // tricks. West holds four cards of each other suit and a singleton spade: in hearts,
      // diamonds or clubs, West's fourth card of the suit, on either side, takes one trick
      // (a ruff of North's spades, or the last trump).
      {1,
       "N:AKQJ.AKQ.AKQ.AKQ T987.JT9.JT9.JT9 6543.876.876.876 2.5432.5432.5432",
       {{{13, 13, 12, 12, 12}, {0, 0, 1, 1, 1}, {13, 13, 12, 12, 12}, {0, 0, 1, 1, 1}}},
       1520,
       "7NT NS"},
  };
  for (const Row& r : rows) {
    std::vector<dw::Deal> deals{PbnDeal(r.Board, r.Deal)};
    dw::AnalyseDeals(deals);
    EXPECT_EQ(*deals[0].DoubleDummy, r.Tricks) << r.Deal;
    EXPECT_EQ(deals[0].Par->Score, r.Score) << r.Deal;
    EXPECT_EQ(dw::ParContractsText(*deals[0].Par, kSuits), r.Contracts) << r.Deal;
  }
}

TEST(DoubleDummy, PageAndPdfShowTheTableAndParOnlyWithDda) {
  TempDir dir;
  WriteFile(dir / "h.pbn", std::string("[Board \"1\"]\n[Deal \"") + kOneSuitEach + "\"]\n");
  RunResult r = RunInProcess({(dir / "h.pbn").string(), "/quiet", "/dda", "/html", (dir / "a.htm").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string page = ReadFile(dir / "a.htm");
  EXPECT_TRUE(Contains(page, "<tr><th>N</th><td>-</td><td>7</td><td>-</td><td>7</td><td>-</td></tr>")) << page;
  EXPECT_TRUE(Contains(page, "<p class=\"dw-par\">Par NS +1510: 7<span class=\"dw-sp\">&#9824;</span> NS</p>")) << page;
  r = RunInProcess({(dir / "h.pbn").string(), "/quiet", "/html", (dir / "b.htm").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(Contains(ReadFile(dir / "b.htm"), "class=\"dw-par\""));
  EXPECT_FALSE(Contains(ReadFile(dir / "b.htm"), "class=\"dw-dd\""));
}

}  // namespace dwtest

namespace dwtest {

// The PDF's text, by poppler's pdftotext; empty when that is not installed.
std::string PdfText(const fs::path& pdf) {
  if (!fs::exists("/usr/bin/pdftotext")) return {};
  const RunResult r = RunProcess("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"});
  return r.Code == 0 ? r.Out : std::string();
}

TEST(DoubleDummy, PdfBoxesShowTheTableAndParUnlessTheLayoutSaysNo) {
  TempDir dir;
  WriteFile(dir / "h.pbn", std::string("[Board \"1\"]\n[Deal \"") + kOneSuitEach + "\"]\n");
  WriteFile(dir / "no.pbn", "[DoubleDummy \"no\"]\n");
  RunResult r = RunInProcess({(dir / "h.pbn").string(), "/quiet", "/dda", "/pdf", (dir / "a.pdf").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  r = RunInProcess({(dir / "h.pbn").string(), "/quiet", "/layout", (dir / "no.pbn").string(), "/dda", "/pdf",
                    (dir / "b.pdf").string()});
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string with = PdfText(dir / "a.pdf"), without = PdfText(dir / "b.pdf");
  if (with.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  EXPECT_TRUE(Contains(with, "Par NS +1510")) << with;
  EXPECT_TRUE(Contains(with, "NT")) << with;
  EXPECT_TRUE(Contains(without, "Board 1")) << without;
  EXPECT_FALSE(Contains(without, "Par")) << without;
}

TEST(HandRecordPdf, PaperFromTheLayoutOrElseTheLocale) {
  TempDir dir;
  WriteFile(dir / "h.pbn", std::string("[Board \"1\"]\n[Deal \"") + kOneSuitEach + "\"]\n");
  WriteFile(dir / "letter.pbn", "[PaperSize \"Letter\"]\n");
  struct Row {
    std::vector<std::string> Env;
    bool LetterLayout;
    const char* MediaBox;
  };
  const Row rows[] = {
      {{"LC_ALL=", "LC_PAPER=de_DE.UTF-8", "LANG=en_US.UTF-8"}, false, "/MediaBox [ 0 0 595.2"},
      {{"LC_ALL=", "LC_PAPER=en_US.UTF-8", "LANG=en_GB.UTF-8"}, false, "/MediaBox [ 0 0 612 792 ]"},
      {{"LC_ALL=fr_CA.UTF-8", "LC_PAPER=fr_FR.UTF-8"}, false, "/MediaBox [ 0 0 612 792 ]"},
      {{"LC_ALL=", "LC_PAPER=", "LANG=en_AU.UTF-8"}, false, "/MediaBox [ 0 0 595.2"},
      {{"LC_ALL=", "LC_PAPER=", "LANG=C.UTF-8"}, false, "/MediaBox [ 0 0 612 792 ]"},
      {{"LC_ALL=", "LC_PAPER=nl_NL.UTF-8"}, true, "/MediaBox [ 0 0 612 792 ]"},  // the layout wins
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{(dir / "h.pbn").string(), "/quiet"};
    if (row.LetterLayout) args.insert(args.end(), {"/layout", (dir / "letter.pbn").string()});
    args.insert(args.end(), {"/pdf", (dir / "o.pdf").string()});
    const RunResult r = RunProcess(DW_PROGRAM, args, row.Env);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Contains(ReadFile(dir / "o.pdf"), row.MediaBox)) << row.Env[1];
  }
}

}  // namespace dwtest
