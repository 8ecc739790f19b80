/*
 * Writes random or hand-made deals in the dealing-machine formats .bri, .dup and .dlm, and also in
 * PBN, then reads them back. Each Write function turns a vector of Deal into the bytes of one
 * file. The tests check hand-made files of each kind and damaged files, whose errors must name the
 * board. They also check that the same boards in every format produce byte-identical HTML, both
 * with and without double-dummy analysis.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include <fmt/format.h>

#include "Deal.h"
#include "HandRecords.h"
#include "TestSupport.h"

namespace dwtest {
namespace {

// Card numbers 01..52 of the three hands the dealing machines store.
std::string CardNumbers(const dw::Deal& d) {
  // Gives 3 hands × 13 cards × 2 digits, 78 characters in all. Card 0 is written "01", and the
  // fourth hand is left implicit.
  std::string s;
  for (int h = 0; h < 3; ++h)
    for (dw::Card c : d.Hands[size_t(h)]) s += fmt::format("{:02}", c + 1);
  return s;
}

std::string WriteBri(const std::vector<dw::Deal>& deals) {
  std::string out;
  // 78 digits plus 50 spaces give a 128-byte record per board.
  for (const dw::Deal& d : deals) out += CardNumbers(d) + std::string(50, ' ');  // 128-byte records
  return out;
}

std::string WriteDup(const std::vector<dw::Deal>& deals) {
  // One byte marks each suit in the sorted hands, in the order of the suit index.
  static const char kMarks[4] = {'\x06', '\x03', '\x04', '\x05'};
  std::string out;
  for (const dw::Deal& d : deals) {
    out += CardNumbers(d);
    for (int h = 0; h < 4; ++h)
      for (int suit = 0; suit < 4; ++suit) out += kMarks[suit] + dw::SuitText(d.Hands[size_t(h)], suit);
    // A record is 78 digits, 16 marks and 52 ranks, then a 10-byte trailer: 156 bytes. The trailer
    // holds the first and last board of the whole set, each padded to three characters.
    out += fmt::format("YN{:<3}1 {:<3}", deals.front().Board, deals.back().Board);
  }
  return out;
}

std::string WriteDlm(const std::vector<dw::Deal>& deals) {
  std::string out = "[Document]\r\nStatus=Sealed\r\n";
  out += fmt::format("From Board={}\r\nTo Board={}\r\n", deals.front().Board, deals.back().Board);
  for (const dw::Deal& d : deals) {
    std::array<int, 52> owner{};
    for (int h = 0; h < 4; ++h)
      for (dw::Card c : d.Hands[size_t(h)]) owner[size_t(c)] = h;
    std::string letters;
    // Each letter codes the owners of two adjacent cards as 'a' + 4 × owner(2k) + owner(2k+1), so
    // letters run from 'a' to 'p'. For example, cards 12 (North) and 13 (East) give 'b'.
    for (int k = 0; k < 26; ++k) letters += char('a' + owner[size_t(2 * k)] * 4 + owner[size_t(2 * k + 1)]);
    // Three digits, derived from the board number, follow the 26 letters.
    out += fmt::format("Board {:02}={}{:03}\r\n", d.Board, letters, d.Board * 7 % 1000);
  }
  return out;
}

std::string Pbn(const dw::Hand& h) {
  std::string s;
  for (int suit = 0; suit < 4; ++suit) s += (suit ? "." : "") + dw::SuitText(h, suit);
  return s;
}

std::string WritePbn(const std::vector<dw::Deal>& deals) {
  std::string out = "% PBN 2.1\n";
  for (const dw::Deal& d : deals)
    out += fmt::format("[Board \"{}\"]\n[Deal \"N:{} {} {} {}\"]\n\n", d.Board, Pbn(d.Hands[0]), Pbn(d.Hands[1]),
                       Pbn(d.Hands[2]), Pbn(d.Hands[3]));
  return out;
}

std::vector<dw::Deal> RandomDeals(int count, unsigned seed) {
  // A fixed seed gives the same deals on every run. Each hand takes 13 cards of the shuffled pack
  // and is sorted.
  std::mt19937 rng(seed);
  std::vector<dw::Deal> deals;
  for (int b = 1; b <= count; ++b) {
    std::vector<dw::Card> pack(52);
    std::iota(pack.begin(), pack.end(), 0);
    std::shuffle(pack.begin(), pack.end(), rng);
    dw::Deal d;
    d.Board = b;
    for (int h = 0; h < 4; ++h) {
      d.Hands[size_t(h)].assign(pack.begin() + h * 13, pack.begin() + h * 13 + 13);
      std::sort(d.Hands[size_t(h)].begin(), d.Hands[size_t(h)].end());
    }
    deals.push_back(d);
  }
  return deals;
}

}  // namespace

// Made by hand from the formats' descriptions: North all spades, East all hearts, South all
// diamonds (West the clubs), as boards 5 and 6.
TEST(MachineFormats, HandMadeFilesOfEachKind) {
  TempDir dir;
  // Cards 1-13 go to North, 14-26 to East and 27-39 to South, so West gets 40-52.
  const std::string numbers =
      "01020304050607080910111213"
      "14151617181920212223242526"
      "27282930313233343536373839";
  // Each hand's four suits each begin with their mark, and all 13 ranks sit under that hand's own
  // suit.
  const std::string sorted = std::string(
                                 "\x06"
                                 "AKQJT98765432"
                                 "\x03\x04\x05") +
                             "\x06\x03"
                             "AKQJT98765432"
                             "\x04\x05" +
                             "\x06\x03\x04"
                             "AKQJT98765432"
                             "\x05" +
                             "\x06\x03\x04\x05"
                             "AKQJT98765432";
  // The trailer "YN5  1 6  " gives boards 5 to 6, in the same layout WriteDup uses.
  WriteFile(dir / "a.dup", numbers + sorted + "YN5  1 6  " + numbers + sorted + "YN5  1 6  ");
  WriteFile(dir / "a.bri", numbers + "\r\n" + numbers + "\r\n");
  // Only the [Document] section's boards 5 and 6 are expected back; the Board 01 line under
  // [Setup] must not become a deal.
  WriteFile(dir / "a.dlm",
            "[Setup]\r\nBoard 01=pppppppppppppppppppppppppp000\r\n[Document]\r\nFrom Board=5\r\nTo Board=6\r\n"
            "Board 05=aaaaaabffffffkkkkkklpppppp123\r\nBoard 06=aaaaaabffffffkkkkkklpppppp456\r\n");
  for (const char* name : {"a.dup", "a.bri", "a.dlm"}) {
    SCOPED_TRACE(name);
    const dw::HandRecordSet set = ReadRecords(dir / name);
    ASSERT_EQ(set.Deals.size(), 2u);
    const int first = std::string(name) == "a.bri" ? 1 : 5;  // .bri files carry no board numbers
    for (size_t i = 0; i < 2; ++i) {
      const dw::Deal& d = set.Deals[i];
      EXPECT_EQ(d.Board, first + int(i));
      EXPECT_EQ(d.Dealer, dw::DealerForBoard(d.Board));
      EXPECT_EQ(d.Vul, dw::VulnerabilityForBoard(d.Board));
      // Hand h holds the whole of suit h.
      for (int h = 0; h < 4; ++h) EXPECT_EQ(dw::SuitText(d.Hands[size_t(h)], h), "AKQJT98765432");
    }
  }
}

TEST(MachineFormats, DamagedFilesNameTheBoard) {
  TempDir dir;
  const std::vector<dw::Deal> deals = RandomDeals(3, 7);
  std::string dup = WriteDup(deals);
  // Record 3 starts at byte 2 × 156. Swapping A and K ensures the character changes, so the sorted
  // text no longer matches the dealt cards.
  dup[2 * 156 + 82] = dup[2 * 156 + 82] == 'A' ? 'K' : 'A';  // board 3: a sorted card that was not dealt
  std::string bri = WriteBri(deals);
  // Record 2 starts at byte 128, and its second card number is overwritten with its third, so one
  // card is given twice.
  bri.replace(128 + 4, 2, bri.substr(128 + 6, 2));  // board 2: one card twice
  std::string dlm = WriteDlm(deals);
  // 'q' lies just past 'p', the last valid letter.
  dlm.replace(dlm.find("Board 02=") + 9, 1, "q");
  struct Row {
    const char* Name;
    std::string Bytes;
    const char* Says;
  };
  const Row rows[] = {
      {"d.dup", dup, "board 3: the sorted hand of North does not match the dealt cards"},
      {"d.bri", bri, "board 2: the card"},
      {"d.dlm", dlm, "board 2: \"q\" is not a letter from a to p"},
      {"e.dlm",
       "[Document]\nFrom Board=1\nTo Board=2\nBoard 01=" +
           WriteDlm(deals).substr(WriteDlm(deals).find("Board 01=") + 9, 29),
       "board 2 is not given"},
      {"cut.dup", dup.substr(0, 200), "record 2 (byte 157) is cut short"},
  };
  for (const Row& r : rows) {
    WriteFile(dir / r.Name, r.Bytes);
    const RunResult res = RunInProcess({(dir / r.Name).string(), "/pdf", (dir / "o.pdf").string()});
    EXPECT_EQ(res.Code, 3) << r.Name;
    EXPECT_TRUE(Contains(res.Err, r.Says)) << res.Err;
    EXPECT_TRUE(Contains(res.Err, (dir / r.Name).string())) << res.Err;
    EXPECT_FALSE(fs::exists(dir / "o.pdf"));
  }
}

// The same 36 boards written in each format give the same page, byte for byte: diagrams and,
// for the first boards (the analysis takes a while), double-dummy tables and par.
TEST(MachineFormats, SameBoardsInEveryFormatGiveTheSamePage) {
  TempDir dir;
  const std::vector<dw::Deal> all = RandomDeals(36, 2026);
  // Only the first six boards are analysed, which keeps the double-dummy run short.
  const std::vector<dw::Deal> first(all.begin(), all.begin() + 6);
  using Writer = std::string (*)(const std::vector<dw::Deal>&);
  const std::pair<const char*, Writer> kinds[] = {
      {"pbn", WritePbn}, {"dup", WriteDup}, {"dlm", WriteDlm}, {"bri", WriteBri}};
  std::string reference, referenceDda;
  // The first format, PBN, sets the reference page for each mode, and every later format must
  // match it byte for byte.
  for (const auto& [kind, write] : kinds) {
    SCOPED_TRACE(kind);
    for (const bool dda : {false, true}) {
      const std::vector<dw::Deal>& deals = dda ? first : all;
      const fs::path folder = dir / (std::string(kind) + (dda ? "-dda" : ""));
      fs::create_directories(folder);
      const fs::path file = folder / (std::string("set.") + kind);
      WriteFile(file, write(deals));
      const dw::HandRecordSet set = ReadRecords(file);
      ASSERT_EQ(set.Deals.size(), deals.size());
      for (size_t i = 0; i < deals.size(); ++i) {
        EXPECT_EQ(set.Deals[i].Board, deals[i].Board);
        // Reading must give back exactly the written hands; the .bri boards match too because
        // RandomDeals numbers them from 1.
        EXPECT_EQ(set.Deals[i].Hands, deals[i].Hands) << "board " << deals[i].Board;
      }
      const fs::path page = folder / "set.htm";
      std::vector<std::string> args{file.string(), "/quiet"};
      if (dda) args.push_back("/dda");
      args.insert(args.end(), {"/html", page.string()});
      const RunResult r = RunInProcess(args);
      ASSERT_EQ(r.Code, 0) << r.Err;
      const std::string html = ReadFile(page);
      EXPECT_TRUE(Contains(html, fmt::format("id=\"board{}\"", deals.back().Board)));
      // The par line appears only when /dda is given.
      EXPECT_EQ(Contains(html, "<p class=\"dw-par\">Par "), dda);
      std::string& ref = dda ? referenceDda : reference;
      if (ref.empty())
        ref = html;
      else
        EXPECT_EQ(html, ref);
    }
  }
}

}  // namespace dwtest
