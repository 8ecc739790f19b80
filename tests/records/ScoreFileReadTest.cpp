/*
 * Tests opening and parsing score files from disk, from a connection object and from a failing
 * stream. Open takes size, time and path and reports failures, then Parse reads the whole content
 * into Data, fills the identification fields and computes the SHA-256 Hash. For text files the
 * digest covers only the characters of the non-empty lines, converted to Windows-1252. For game
 * files it covers the raw bytes. Each test runs under UTC, with both time-zone caches reset, so
 * dates compare against plain UTC midnights.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/CivilTime.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/LocalTime.h"
#include "records/FtpConnection.h"
#include "records/ScoreFile.h"
#include "records/ScoreFileStreams.h"
#include "store/Sha256.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using tx::CScoreFile;
using tx::test::ScopedEnv;
using tx::test::TestEnv;

namespace {

struct ScoreFileRead : ::testing::Test {
  TestEnv env;
  ScopedEnv tz{"TZ", "UTC"};
  // The TZ variable is set by the member above before this body runs, and both caches are reset so
  // local and civil time conversions see UTC.
  ScoreFileRead() {
    tx::ResetTimeZone();
    tx::CivilResetTimeZone();
  }
  // Parses text as a local text score file named name.
  std::unique_ptr<CScoreFile> Read(const std::string& text, const std::string& name = "Club.txt", bool game = false) {
    // A folder per call: a record still open keeps its file (Windows will not replace it).
    fs::path p = env.WriteFile("scores/" + std::to_string(++reads_) + "/" + name, text);
    // The fourth Open argument false lets failures show a box. The fifth marks a game file, which
    // is digested as raw bytes.
    auto r = std::make_unique<CScoreFile>();
    // Open must succeed before Parse, which reads through the stream that Open leaves in the
    // record.
    EXPECT_EQ(r->Open(env.Svc, p.string(), nullptr, false, game), 1);
    EXPECT_EQ(r->Parse(env.Svc, true), 1);
    return r;
  }
  int reads_ = 0;
};

// A session header line gives Event, Session and DateText, and a Section line directly below it
// gives the section. Lines of KEY>value pairs (or KEY&gt;value) split by bars give all five
// fields. Once a key line is seen, later header lines are plain text, and trailing blanks of a
// value are trimmed while leading ones stay.
TEST_F(ScoreFileRead, HeaderLinesFillTheIdentification) {
  struct Case {
    const char* note;
    const char* text;
    const char* event;
    const char* session;
    const char* section;
    const char* date;
    const char* limits;
  } cases[] = {
      {"session header, section after two blanks",
       "Club Pairs Wednesday Aft Session January 5, 2014\nSection  A  North-South\n", "Club Pairs", "Wednesday Aft",
       "A", "January 5, 2014", ""},
      {"section run ends at another character", "Club Pairs Wednesday Aft Session January 5, 2014\n Section A1\n",
       "Club Pairs", "Wednesday Aft", "A", "January 5, 2014", ""},
      {"run of one letter", "X Friday Eve Session May 2, 2014\nSection BBC\n", "X", "Friday Eve", "BB", "May 2, 2014",
       ""},
      {"lower-case section", "Club Pairs Wednesday Aft Session January 5, 2014\nSection a\n", "Club Pairs",
       "Wednesday Aft", "", "January 5, 2014", ""},
      {"no blank after Section", "Club Pairs Wednesday Aft Session January 5, 2014\nSection:A\n", "Club Pairs",
       "Wednesday Aft", "", "January 5, 2014", ""},
      {"section line must follow the header", "Club Pairs Wednesday Aft Session January 5, 2014\n\nSection A\n",
       "Club Pairs", "Wednesday Aft", "", "January 5, 2014", ""},
      {"cut to 13 characters, stored uncut", "Open Wednesday Mor Session Jan 8, 2014\nSection C\n", "Open",
       "Wednesday Morn", "C", "Jan 8, 2014", ""},
      {"five keys on one line with &gt;",
       "EVENT&gt;Open Pairs|SESSION&gt;Monday Evening|SECTION&gt;B|DATE&gt;Mar 3, 2014|MP LIMITS&gt;nlm  \n"
       "EVENT>Other\n",
       "Open Pairs", "Monday Evening", "B", "Mar 3, 2014", "nlm"},
      {"after a key a session header is a plain line",
       "MP LIMITS>750/300/0\nClub Pairs Wednesday Aft Session January 5, 2014\nEVENT> Spaced \n", " Spaced", "", "", "",
       "750/300/0"},
      {"an empty value counts and is found again", "EVENT>|SESSION>Tue\nEVENT>Late Game\n", "Late Game", "Tue", "", "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    auto r = Read(c.text);
    EXPECT_EQ(r->Event, c.event);
    EXPECT_EQ(r->Session, c.session);
    EXPECT_EQ(r->Section, c.section);
    EXPECT_EQ(r->DateText, c.date);
    EXPECT_EQ(r->Limits, c.limits);
  }
}

TEST_F(ScoreFileRead, SessionDateFromTheHeader) {
  auto r = Read("Club Pairs Wednesday Aft Session January 5, 2014\nSection  A\n");
  EXPECT_EQ(r->SessionDate, tx::MakeLocalTime(2014, 1, 5, 0, 0, 0));
  // A date text that ParseDate rejects leaves SessionDate at zero.
  EXPECT_EQ(Read("EVENT>x\nDATE>5 January 2014\n")->SessionDate, 0);
}

TEST_F(ScoreFileRead, TextDigestCoversOnlyTheCharactersOfTheLines) {
  const tx::CHash256 base = Read("Line one\nLine two\n")->Hash;
  // CR, LF and CR LF all end a line, and empty lines and a missing final line end add nothing, so
  // each of these texts digests the same.
  for (const char* same : {"Line one\r\nLine two\r\n", "Line one\nLine two", "\n\nLine one\r\n\r\n\nLine two\n\n",
                           "Line one\rLine two\r"}) {
    SCOPED_TRACE(same);
    EXPECT_EQ(Read(same)->Hash, base);
  }
  // The digest is of the lines joined with no separators at all.
  EXPECT_EQ(base, tx::CSha256::Digest("Line oneLine two"));
  EXPECT_NE(Read("Line one\nLine two!\n")->Hash, base);
}

TEST_F(ScoreFileRead, DigestConvertsEachLineToWindows1252) {
  // U+00E9 is one byte in the code page; U+20AC (euro) is 0x80; U+4E2D is not representable;
  // an ill-formed byte decodes to U+FFFD, which the code page cannot hold either.
  EXPECT_EQ(Read("caf\xc3\xa9 \xe2\x82\xac\n")->Hash, tx::CSha256::Digest("caf\xe9 \x80"));
  EXPECT_EQ(Read("a\xe4\xb8\xad"
                 "b\n")
                ->Hash,
            tx::CSha256::Digest("a?b"));
  auto broken = Read(
      "a\xff\xfe"
      "b\nEVENT>\xc3\n");
  EXPECT_EQ(broken->Hash, Read("a\xff\xfe"
                               "b\r\nEVENT>\xc3")
                              ->Hash);
  // Fields keep the decoded text in UTF-8: the lone C3 byte becomes the replacement character's
  // three bytes. The digest maps that character like any other unmappable one, so both spellings
  // of the file hash alike.
  EXPECT_EQ(broken->Event, "\xef\xbf\xbd");
}

// A file of many lines, in every line-end style and with characters outside ASCII, digests
// exactly as its lines would one by one; Data holds it with CR LF read as LF.
TEST_F(ScoreFileRead, LargeFileDigestFollowsTheLineRule) {
  // The four endings are used in turn, line i taking ends[i % 4], so all styles, including a
  // doubled CR LF, mix in one file.
  const char* ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
  for (bool ascii : {true, false}) {
    SCOPED_TRACE(ascii ? "ascii" : "not ascii");
    std::string text, lines, data;
    for (int i = 0; i < 900; ++i) {
      std::string line =
          "Pair " + std::to_string(i) + (ascii || i % 97 ? " North-South 55.2" : " Zo\xc3\xab \xe2\x82\xac");
      text += line + ends[i % 4];
      lines += ascii || i % 97 ? line : "Pair " + std::to_string(i) + " Zo\xeb \x80";
      // Data keeps a lone CR and a lone LF as they are but reads each CR LF as LF. So the plain CR
      // LF of i % 4 == 0 becomes one LF, and the doubled one of i % 4 == 3 becomes two.
      data += line + (i % 4 == 0 ? "\n" : i % 4 == 3 ? "\n\n" : ends[i % 4]);
    }
    auto r = Read(text);
    EXPECT_EQ(r->Hash, tx::CSha256::Digest(lines));
    // Data ends with a zero byte, which lets it be read as a C string here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->Data.data())), data);
  }
}

TEST_F(ScoreFileRead, FileThatGrewAfterOpenIsReadWhole) {
  fs::path p = env.WriteFile("scores/g.txt", "EVENT>Pairs\n");
  CScoreFile r;
  ASSERT_EQ(r.Open(env.Svc, p.string(), nullptr, false, false), 1);
  EXPECT_EQ(r.Size, 12u);
  std::string more(10000, 'x');
  std::FILE* f = tx::OpenFile(p, "ab");
  std::fwrite(more.data(), 1, more.size(), f);
  std::fclose(f);
  // Parse reads to the end of the file, not to the Size taken at Open.
  ASSERT_EQ(r.Parse(env.Svc, true), 1);
  // 12 original bytes, 10000 appended and one closing zero byte give 10013.
  EXPECT_EQ(r.Data.size(), 12u + more.size() + 1);
  // The line end after "Pairs" is not digested, so the appended x's join the first line directly.
  EXPECT_EQ(r.Hash, tx::CSha256::Digest("EVENT>Pairs" + more));
}

TEST_F(ScoreFileRead, GameFileDigestIsTheBytes) {
  // The length is given explicitly because the bytes include a zero.
  std::string bytes("\x01\x00\r\n\xff", 5);
  auto r = Read(bytes, "140105.ACA", true);
  EXPECT_TRUE(r->IsGameFile());
  EXPECT_EQ(r->Size, 5u);
  EXPECT_EQ(r->Hash, tx::CSha256::Digest(bytes));
  // A game file is not searched for header lines.
  EXPECT_TRUE(r->Event.empty());
  // Text mode reads CR LF as LF into Data.
  auto t = Read("a\r\nb\r\n", "t.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->Data.data())), "a\nb\n");
}

TEST_F(ScoreFileRead, OpenTakesSizeAndTimeAndReportsFailures) {
  fs::path p = env.WriteFile("scores/s.txt", "12345");
  fs::last_write_time(p,
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1400000000))));
  CScoreFile r;
  ASSERT_EQ(r.Open(env.Svc, p.string(), nullptr, false, false), 1);
  EXPECT_EQ(r.Size, 5u);
  EXPECT_EQ(r.Modified, 1400000000);
  EXPECT_TRUE(r.IsLocalFile());
  EXPECT_EQ(r.Path, p.string());

  CScoreFile missing;
  // The fourth argument true keeps the failure quiet: a zero return with no box shown.
  EXPECT_EQ(missing.Open(env.Svc, (env.Root() / "none.txt").string(), nullptr, true, false), 0);
  EXPECT_EQ(env.Ui.BoxCount(), 0u);  // quiet
  EXPECT_EQ(missing.Open(env.Svc, (env.Root() / "none.txt").string(), nullptr, false, false), 0);
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CScoreFile::Open: CStdioFile::Open]"));
  // A failed Open leaves Path empty, and Parse then returns 0 because no stream is open.
  EXPECT_TRUE(missing.Path.empty());
  EXPECT_EQ(missing.Parse(env.Svc, true), 0);
}

struct FakeFtp : tx::CFtpConnection {
  std::string opened;
  bool binary = true;
  bool fail = false;
  // Records the path and mode it was asked for, or throws when fail is set, so both Open's success
  // and failure paths through a connection can be checked.
  std::unique_ptr<tx::CScoreFileStream> OpenFile(const std::string& path, bool bin) override {
    if (fail) throw tx::CInternetException(12003, "550 No such file");
    opened = path;
    binary = bin;
    return std::make_unique<tx::CMemoryFileStream>("EVENT>Remote\n");
  }
};

TEST_F(ScoreFileRead, RemoteFilesGoThroughTheConnection) {
  FakeFtp ftp;
  CScoreFile r;
  ASSERT_EQ(r.Open(env.Svc, "scores\\2014\\01\\page.htm", &ftp, true, false), 1);
  // Backslashes become forward slashes for the connection, and the file is asked for in text mode
  // (bin false).
  EXPECT_EQ(ftp.opened, "scores/2014/01/page.htm");
  EXPECT_FALSE(ftp.binary);
  EXPECT_FALSE(r.IsLocalFile());
  EXPECT_EQ(r.Path, "scores\\2014\\01\\page.htm");
  // A remote open takes no size.
  EXPECT_EQ(r.Size, 0u);
  EXPECT_EQ(r.Parse(env.Svc, true), 1);
  EXPECT_EQ(r.Event, "Remote");

  ftp.fail = true;
  CScoreFile bad;
  EXPECT_EQ(bad.Open(env.Svc, "x.htm", &ftp, false, false), 0);
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CScoreFile::Open: CFtpConnection::OpenFile]"));
}

struct FailingStream : tx::CScoreFileStream {
  // Throws on the first read, so Parse's error path runs with no real file.
  size_t Read(void*, size_t) override { throw tx::CFileException(30, "disk"); }
};

TEST_F(ScoreFileRead, ReadErrorIsReportedOnceAsParseLoop) {
  CScoreFile r;
  r.File = std::make_unique<FailingStream>();
  // Parse catches the read error, returns 0, logs the operation once and shows exactly one box.
  EXPECT_EQ(r.Parse(env.Svc, true), 0);
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CScoreFile::Parse: parse loop]"));
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
}

}  // namespace
