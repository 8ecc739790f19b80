/*
 * Tests SerializeSetup, which stores a CSetup in the schema 10 layout and loads any schema from 0
 * to 10. Older schemas are read field by field, with defaults for the fields they lack. A
 * SetupLoadState records the schema read, the score-file record version and whether the file was
 * converted. Before reading an older file, the load asks the user through a box and saves a backup
 * copy named by SetupBackupName. Declining, or a failed backup, stops the load with the file left
 * unchanged. Hand-built files of each old layout, and cut, damaged and random input, check the
 * reader.
 */
#include "records/SetupSerialize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "TestEnv.h"
#include "platform/Errors.h"
#include "platform/Version.h"
#include "store/Archive.h"
#include "store/Sha256.h"

namespace tx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::Contains;
using ::testing::HasSubstr;

// Builds a record whose digest, paths and page name all depend on name, so records in a list can
// be told apart after a load.
CScoreFile Record(const std::string& name) {
  CScoreFile r;
  r.Hash = CSha256::Digest(name);
  r.Path = "C:\\ACBLSCOR\\GAMEFILE\\" + name + ".txt";
  r.Flags = CScoreFile::LocalFile | CScoreFile::PdfUploaded;
  r.HandRecordPath = "C:\\Hands\\" + name + ".pbn";
  r.Size = 1234;
  r.Modified = 1388953000;
  r.Posted = 1388960000;
  r.WebPageName = "2014/01/" + name + ".htm";
  r.InsertNumber = 1;
  r.Event = "Club Pairs";
  r.Session = "Wednesday Aft";
  r.Section = "A";
  r.DateText = "January 5, 2014";
  r.Limits = "750/300/0";
  return r;
}

// Fills every setup field with a value that differs from its default.
CSetup FullSetup() {
  CSetup s;
  s.ScoreFileDirectory = "D:\\Scores";
  s.PostFilesModifiedAfter = 1700000000;
  s.LastHandRecordDirectory = "D:\\Hands";
  s.LastHandRecordFilterIndex = 3;
  s.HtmlLayout = "page.dwl";
  s.PdfLayout = "hands.dwl";
  s.LastPublishTime = 1700001000;
  s.StagingDirectoryName = "Staging7";
  s.WebsiteUrl = "http://club.example/";
  s.IndexTemplateFilename = "indextemplate.htm";
  s.IndexFilename = "index.htm";
  s.OldestToIndex = -86400;  // before 1970: the sign must survive
  s.DaysToIndex = 999999;
  s.WebsiteScoreFileDirectory = "results";
  s.ScoreFileTemplateFilename = "template.htm";
  s.FtpServer = "ftp.club.example";
  s.FtpUser = "scorer";
  s.FtpDirectory = "public_html";
  s.SetupFlags = setupflag::Known;
  s.FtpPasswordScheme = 1;
  // Zero and 255 in the password show that its bytes are stored as raw bytes, not as text.
  s.FtpPassword = {1, 2, 3, 0, 255};
  s.IndexData = {Record("a"), Record("b")};
  return s;
}

// Only digest, page name and hand-record path of each index record are compared, which is enough
// to show the records and their version-1 fields came back in order.
void ExpectSameFields(const CSetup& a, const CSetup& b) {
  EXPECT_EQ(a.ScoreFileDirectory, b.ScoreFileDirectory);
  EXPECT_EQ(a.PostFilesModifiedAfter, b.PostFilesModifiedAfter);
  EXPECT_EQ(a.LastHandRecordDirectory, b.LastHandRecordDirectory);
  EXPECT_EQ(a.LastHandRecordFilterIndex, b.LastHandRecordFilterIndex);
  EXPECT_EQ(a.HtmlLayout, b.HtmlLayout);
  EXPECT_EQ(a.PdfLayout, b.PdfLayout);
  EXPECT_EQ(a.LastPublishTime, b.LastPublishTime);
  EXPECT_EQ(a.StagingDirectoryName, b.StagingDirectoryName);
  EXPECT_EQ(a.WebsiteUrl, b.WebsiteUrl);
  EXPECT_EQ(a.IndexTemplateFilename, b.IndexTemplateFilename);
  EXPECT_EQ(a.IndexFilename, b.IndexFilename);
  EXPECT_EQ(a.OldestToIndex, b.OldestToIndex);
  EXPECT_EQ(a.DaysToIndex, b.DaysToIndex);
  EXPECT_EQ(a.WebsiteScoreFileDirectory, b.WebsiteScoreFileDirectory);
  EXPECT_EQ(a.ScoreFileTemplateFilename, b.ScoreFileTemplateFilename);
  EXPECT_EQ(a.FtpServer, b.FtpServer);
  EXPECT_EQ(a.FtpUser, b.FtpUser);
  EXPECT_EQ(a.FtpDirectory, b.FtpDirectory);
  EXPECT_EQ(a.SetupFlags, b.SetupFlags);
  EXPECT_EQ(a.FtpPasswordScheme, b.FtpPasswordScheme);
  EXPECT_EQ(a.FtpPassword, b.FtpPassword);
  ASSERT_EQ(a.IndexData.size(), b.IndexData.size());
  for (size_t i = 0; i < a.IndexData.size(); ++i) {
    EXPECT_EQ(a.IndexData[i].Hash, b.IndexData[i].Hash);
    EXPECT_EQ(a.IndexData[i].WebPageName, b.IndexData[i].WebPageName);
    EXPECT_EQ(a.IndexData[i].HandRecordPath, b.IndexData[i].HandRecordPath);
  }
}

class SetupSerializeTest : public ::testing::Test {
 protected:
  // Both schema arguments are 10, so the current layout is written.
  Bytes Store(CSetup& s) {
    CMemoryStream out;
    CArchive ar(out, CArchive::Mode::Store);
    SerializeSetup(ar, s, 10, 10, state_, env_.Svc);
    ar.Close();
    return out.Data();
  }
  // fileSchema chooses the layout to read. currentSchema is what the load compares it with when
  // deciding whether the file is older.
  void LoadMemory(const Bytes& bytes, CSetup& s, uint32_t fileSchema, uint32_t currentSchema) {
    CMemoryStream in(bytes);
    CArchive ar(in, CArchive::Mode::Load);
    SerializeSetup(ar, s, fileSchema, currentSchema, state_, env_.Svc);
  }
  // Reads a file the way a document does (the schema number first).
  void LoadFile(const fs::path& path, CSetup& s) {
    CFileStream in(path, CFileStream::Mode::Read);
    CArchive ar(in, CArchive::Mode::Load);
    // The schema number is read from the file before SerializeSetup, so the setup reader itself
    // starts at the first field.
    const uint32_t schema = ar.ReadU32();
    SerializeSetup(ar, s, schema, 10, state_, env_.Svc);
  }
  // A hand-built file of an older layout, written with the archive's primitives.
  template <class Fill>
  fs::path Build(const std::string& name, uint32_t schema, Fill fill) {
    // Writes the schema number first, as LoadFile expects, then the layout that fill writes, and
    // saves the bytes as a file under the test root.
    CMemoryStream out;
    CArchive ar(out, CArchive::Mode::Store);
    ar.WriteU32(schema);
    fill(ar);
    ar.Close();
    const Bytes& b = out.Data();
    return env_.WriteFile(name, std::string(b.begin(), b.end()));
  }
  // Writes a counted list of records in the field order of Serialize. Version 0 leaves out Flags
  // and HandRecordPath.
  static void WriteRecords(CArchive& ar, std::vector<CScoreFile> records, int version) {
    ar.WriteCount(records.size());
    for (CScoreFile& r : records) {
      // Version 0 lacks Flags and HandRecordPath.
      ar.WriteText(r.Path);
      if (version >= 1) {
        ar.WriteU32(r.Flags);
        ar.WriteText(r.HandRecordPath);
      }
      ar.WriteU64(r.Size);
      ar.WriteTime(r.Modified);
      ar.WriteText(r.WebPageName);
      ar.WriteU32(r.InsertNumber);
      ar.WriteTime(r.Posted);
      r.Hash.Serialize(ar);
      for (auto* t : {&r.Event, &r.Session, &r.Section, &r.DateText, &r.Limits}) ar.WriteText(*t);
    }
  }

  test::TestEnv env_;
  SetupLoadState state_;
};

TEST_F(SetupSerializeTest, CurrentLayoutRoundTripsByteForByte) {
  CSetup original = FullSetup();
  const Bytes stored = Store(original);
  CSetup back;
  // A stale legacy list shows that loading a current-schema file clears the list.
  back.LegacyHistoryList = {Record("stale")};
  LoadMemory(stored, back, 10, 10);
  ExpectSameFields(original, back);
  EXPECT_TRUE(back.LegacyHistoryList.empty());
  // Schema 10 files hold version-1 records.
  EXPECT_EQ(state_.ScoreFileRecordVersion, 1);
  EXPECT_EQ(state_.SetupSchema, 10u);
  EXPECT_FALSE(state_.SetupConverted);
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);
  // Storing the loaded setup again gives the same bytes, so no field is lost or changed on the way
  // through.
  EXPECT_EQ(Store(back), stored);
  // The load logs the product version and a source name, here "memory" for the memory stream, with
  // the schema number.
  const std::string line =
      "Tabulonix Version " + FormatProductVersion(OwnProductVersion()) + ": Loading setup file memory Schema=10";
  EXPECT_THAT(env_.LogLines(), Contains(line));
}

TEST_F(SetupSerializeTest, EmptyPasswordAndListsAreBareCounts) {
  CSetup s;
  const Bytes stored = Store(s);
  // ... flags, scheme, password length 0 with no bytes, legacy count 0, index count 0.
  const Bytes tail(stored.end() - 14, stored.end());
  // An empty password and empty lists add only their zero counts and lengths.
  EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A legacy list in memory is never written.
  s.LegacyHistoryList = {Record("x")};
  EXPECT_EQ(Store(s), stored);
}

TEST_F(SetupSerializeTest, UnknownFlagBitsAreDropped) {
  CSetup s;
  s.SetupFlags = 0xFFFFFFFF;
  CSetup back;
  LoadMemory(Store(s), back, 10, 10);
  // Bits outside setupflag::Known are dropped when the setup is loaded.
  EXPECT_EQ(back.SetupFlags, setupflag::Known);
}

TEST_F(SetupSerializeTest, Schema7LoadsWithDefaultsForLaterFieldsAndAsksToConvert) {
  // Schema 7 stores no flags, so this server name tests that the BridgeWebs setting is not worked
  // out from the server afterwards.
  const std::string host = BridgeWebsHost();
  const fs::path path = Build("docs/club.tsu", 7, [&](CArchive& ar) {
    ar.WriteText("D:\\Scores");
    ar.WriteU32(1600000000);  // an older 32-bit time
    ar.WriteText("D:\\Hands");
    ar.WriteText("page.dwl");
    ar.WriteText("http://club.example/");
    ar.WriteText("indextemplate.htm");
    ar.WriteText("index.htm");
    ar.WriteU32(90);
    ar.WriteText("results");
    ar.WriteText("template.htm");
    ar.WriteText(host);
    ar.WriteText("scorer");
    ar.WriteText("www");
    // A password scheme of 0, then a password length of 3 followed by its three bytes.
    ar.WriteU32(0);
    ar.WriteU32(3);
    ar.Write("\x07\x08\x09", 3);
    WriteRecords(ar, {Record("old")}, 0);
    WriteRecords(ar, {Record("idx")}, 0);
  });
  const std::string before = test::TestEnv::ReadFile(path);
  // Queues an OK answer for the conversion question.
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  CSetup s;
  // Schema 7 has neither of these two fields, so the load must leave the caller's values alone.
  s.LastPublishTime = 42;
  s.StagingDirectoryName = "Staging2";
  LoadFile(path, s);

  std::string backup = path.string();
  // The backup name replaces the ".tsu" extension with "-Backup7.tsu".
  backup.replace(backup.size() - 4, 4, "-Backup7.tsu");
  ASSERT_EQ(env_.Ui.BoxCount(), 1u);
  const auto box = env_.Ui.LastBox();
  EXPECT_EQ(box.Text, "Convert " + path.string() +
                          " to the current format?\r\n\r\nA copy before conversion will be saved as " + backup);
  EXPECT_EQ(box.Icon, MbIcon::Warning);
  EXPECT_EQ(box.Buttons, MbButtons::OkCancel);
  EXPECT_EQ(box.DefaultButton, 1);
  // The backup is a byte-for-byte copy of the file taken before anything is converted.
  EXPECT_EQ(test::TestEnv::ReadFile(backup), before);
  EXPECT_TRUE(state_.SetupConverted);
  EXPECT_EQ(state_.SetupSchema, 7u);
  // Schema 7 files hold version-0 records.
  EXPECT_EQ(state_.ScoreFileRecordVersion, 0);

  EXPECT_EQ(s.PostFilesModifiedAfter, 1600000000);
  EXPECT_EQ(s.HtmlLayout, "page.dwl");
  // Fields that schema 7 lacks come back as their defaults.
  EXPECT_EQ(s.PdfLayout, "");
  EXPECT_EQ(s.OldestToIndex, 0);
  EXPECT_EQ(s.LastHandRecordFilterIndex, 0u);
  EXPECT_EQ(s.DaysToIndex, 90u);
  EXPECT_EQ(s.SetupFlags, 0u);
  // With the flags at zero the ActiveFtp bit is clear, so the setup reports passive FTP.
  EXPECT_TRUE(s.PassiveFtp());
  EXPECT_FALSE(s.IsBridgeWebs());  // stored, not worked out from FtpServer
  EXPECT_EQ(s.LastPublishTime, 42);
  EXPECT_EQ(s.StagingDirectoryName, "Staging2");
  EXPECT_EQ(s.FtpPassword, (Bytes{7, 8, 9}));
  ASSERT_EQ(s.LegacyHistoryList.size(), 1u);
  EXPECT_EQ(s.LegacyHistoryList[0].Hash, Record("old").Hash);
  // A version-0 record has no HandRecordPath, so it comes back empty.
  EXPECT_EQ(s.LegacyHistoryList[0].HandRecordPath, "");  // version-0 layout
  ASSERT_EQ(s.IndexData.size(), 1u);
  EXPECT_EQ(s.IndexData[0].WebPageName, "2014/01/idx.htm");
}

TEST_F(SetupSerializeTest, Schema9ReadsFlagsThenVersion1Records) {
  // From schema 9 on, times are written with WriteTime, and the filter index, PDF layout, oldest
  // time and flags are present.
  const fs::path path = Build("club.tsu", 9, [&](CArchive& ar) {
    ar.WriteText("D:\\Scores");
    ar.WriteTime(1600000000);
    ar.WriteText("D:\\Hands");
    ar.WriteU32(2);
    ar.WriteText("page.dwl");
    ar.WriteText("hands.dwl");
    ar.WriteText("http://club.example/");
    ar.WriteText("it.htm");
    ar.WriteText("index.htm");
    ar.WriteTime(1500000000);
    ar.WriteU32(30);
    for (const char* t : {"results", "template.htm", "ftp.example", "scorer", "www"}) ar.WriteText(t);
    // Setting ActiveFtp is what makes PassiveFtp false below.
    ar.WriteU32(setupflag::MultiPageIndex | setupflag::ActiveFtp);
    ar.WriteU32(1);
    ar.WriteU32(0);
    WriteRecords(ar, {}, 1);
    WriteRecords(ar, {Record("idx")}, 1);
  });
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  CSetup s;
  LoadFile(path, s);
  EXPECT_EQ(state_.ScoreFileRecordVersion, 1);
  EXPECT_EQ(s.LastHandRecordFilterIndex, 2u);
  EXPECT_EQ(s.PdfLayout, "hands.dwl");
  EXPECT_EQ(s.OldestToIndex, 1500000000);
  EXPECT_TRUE(s.MultiPageIndex());
  EXPECT_FALSE(s.PassiveFtp());
  EXPECT_TRUE(s.FtpPassword.empty());
  ASSERT_EQ(s.IndexData.size(), 1u);
  EXPECT_EQ(s.IndexData[0].HandRecordPath, "C:\\Hands\\idx.pbn");
  // A conversion writes a backup named by the schema number, here 9.
  EXPECT_TRUE(fs::exists(path.parent_path() / "club-Backup9.tsu"));
}

TEST_F(SetupSerializeTest, Schema4ReadsFtpHistoryAndIndexOnly) {
  const fs::path path = Build("old.tsu", 4, [&](CArchive& ar) {
    ar.WriteCount(1);  // a schema-4 datum: eight texts and two numbers
    CDatum d;
    d.Serialize(ar, 4);
    ar.WriteCount(0);
    ar.WriteText("ftp.example");
    ar.WriteText("scorer");
    // These two texts are read and discarded.
    ar.WriteText("thrown away");
    ar.WriteText("thrown away too");
    ar.WriteU32(1);
    ar.WriteU32(2);
    // A password length of 2 followed by its bytes.
    ar.Write("\x01\x02", 2);
    WriteRecords(ar, {Record("h1"), Record("h2")}, 0);
    // These two texts and the number 77 are read past and are not checked below.
    ar.WriteText("x");
    ar.WriteText("y");
    ar.WriteU32(60);
    ar.WriteU32(77);
    WriteRecords(ar, {Record("i1")}, 0);
  });
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  CSetup s;
  LoadFile(path, s);
  EXPECT_EQ(s.FtpServer, "ftp.example");
  EXPECT_EQ(s.FtpUser, "scorer");
  EXPECT_EQ(s.FtpPasswordScheme, 1u);
  EXPECT_EQ(s.FtpPassword, (Bytes{1, 2}));
  EXPECT_EQ(s.DaysToIndex, 60u);
  EXPECT_EQ(s.LegacyHistoryList.size(), 2u);
  EXPECT_EQ(s.IndexData.size(), 1u);
  // Fields that schema 4 lacks, such as the score-file folder, take their defaults.
  EXPECT_EQ(s.ScoreFileDirectory, kDefaultScoreFileDirectory);
  EXPECT_TRUE(fs::exists(path.parent_path() / "old-Backup4.tsu"));
}

TEST_F(SetupSerializeTest, Schema0IsReadWithoutQuestionInMachineScheme) {
  CMemoryStream out;
  {
    CArchive ar(out, CArchive::Mode::Store);
    for (int list = 0; list < 2; ++list) {
      // Both lists are counted lists of schema-0 data. The loader reads past them, which leaves no
      // legacy list and no index records.
      ar.WriteCount(2);  // schema-0 data: five texts, a seventh, two numbers
      for (int i = 0; i < 2; ++i) {
        CDatum d;
        d.Text[0] = "t";
        d.Serialize(ar, 0);
      }
    }
    ar.WriteText("ftp.example");
    ar.WriteText("scorer");
    ar.WriteText("unused");
    // A password length of 4 and its bytes. Schema 0 stores no password scheme.
    ar.WriteU32(4);
    ar.Write("pass", 4);
    ar.WriteText("the rest of the file is not read");
    ar.Close();
  }
  // With no scheme in the file, the load takes the one in the state.
  state_.MachinePasswordScheme = 1;
  CSetup s;
  LoadMemory(out.Data(), s, 0, 0);
  // A schema equal to the current schema is loaded without a question or conversion.
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);
  EXPECT_FALSE(state_.SetupConverted);
  EXPECT_EQ(s.FtpServer, "ftp.example");
  EXPECT_EQ(s.FtpUser, "scorer");
  EXPECT_EQ(s.FtpPasswordScheme, 1u);
  EXPECT_EQ(s.FtpPassword, (Bytes{'p', 'a', 's', 's'}));
  EXPECT_TRUE(s.LegacyHistoryList.empty());
  EXPECT_TRUE(s.IndexData.empty());
}

TEST_F(SetupSerializeTest, DeclinedConversionFailsAndLeavesTheFile) {
  CSetup older = FullSetup();
  const fs::path path = Build("club.tsu", 5, [&](CArchive& ar) {
    for (const char* t : {"D:\\Scores"}) ar.WriteText(t);
    ar.WriteTime(0);
    ar.WriteText("");
    ar.WriteText("url");
    ar.WriteText("it");
    ar.WriteU32(0);
    for (int i = 0; i < 5; ++i) ar.WriteText("");
    ar.WriteU32(0);
    ar.WriteU32(0);
    ar.WriteCount(0);
    ar.WriteCount(0);
  });
  const std::string before = test::TestEnv::ReadFile(path);
  // Declining the question must stop the load before anything is written.
  env_.Ui.QueueAnswer(MbAnswer::Cancel);
  CSetup s;
  try {
    LoadFile(path, s);
    FAIL() << "declined conversion read on";
  } catch (const CArchiveException& e) {
    // A declined conversion throws BadSchema, naming the file's path.
    EXPECT_EQ(e.GetCause(), CArchiveException::BadSchema);
    EXPECT_EQ(e.Path(), path.string());
  }
  EXPECT_FALSE(state_.SetupConverted);
  EXPECT_EQ(test::TestEnv::ReadFile(path), before);
  // No backup is written when the conversion is declined.
  EXPECT_FALSE(fs::exists(path.parent_path() / "club-Backup5.tsu"));

  // Accepted, the same file reads.
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  // The same state and setup are reused. Accepting the question loads the same file through the
  // schema 5 layout.
  LoadFile(path, s);
  EXPECT_EQ(s.WebsiteUrl, "url");
  EXPECT_EQ(state_.ScoreFileRecordVersion, 0);
}

TEST_F(SetupSerializeTest, FolderInPlaceOfTheBackupCopyIsNamed) {
  const fs::path path = Build("club.tsu", 6, [](CArchive& ar) { ar.WriteText("x"); });
  const fs::path backup = path.parent_path() / "club-Backup6.tsu";
  // A folder with the backup name blocks the copy.
  fs::create_directory(backup);  // a folder cannot be replaced by the copy
  const std::string before = test::TestEnv::ReadFile(path);
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  CSetup s;
  // When the backup fails, the load shows a box naming the folder and then throws QuietAbort, so
  // the caller shows nothing more and the file is not read further.
  EXPECT_THROW(LoadFile(path, s), QuietAbort) << "read on after a failed backup";
  EXPECT_THAT(env_.Ui.LastBox().Text, ::testing::HasSubstr(backup.string() + ": a folder has that name"));
  EXPECT_FALSE(state_.SetupConverted);
  EXPECT_EQ(test::TestEnv::ReadFile(path), before);
}

TEST_F(SetupSerializeTest, BackupNameReplacesOnlyTheLastExtension) {
  // Only the last extension of the file name is replaced, and dots in folder names are ignored. A
  // name with no extension gets "-BackupN.tsu" appended.
  EXPECT_EQ(SetupBackupName("/a.b/club.tsu", 9), "/a.b/club-Backup9.tsu");
  EXPECT_EQ(SetupBackupName("/a.b/club", 3), "/a.b/club-Backup3.tsu");
  EXPECT_EQ(SetupBackupName("C:\\x.y\\club.old.tsu", 0), "C:\\x.y\\club.old-Backup0.tsu");
}

// Every cut of a valid file, and damaged lengths, end in an archive error: no crash, no
// storage taken at a length the file cannot supply.
TEST_F(SetupSerializeTest, TruncatedAndDamagedInputFailsCleanly) {
  CSetup full = FullSetup();
  const Bytes stored = Store(full);
  // Every cut shorter than the whole stored file must end in an EndOfFile archive error.
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    CSetup s;
    try {
      LoadMemory(Bytes(stored.begin(), stored.begin() + cut), s, 10, 10);
      ADD_FAILURE() << "cut at " << cut << " was read whole";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.GetCause(), CArchiveException::EndOfFile) << cut;
    }
  }

  // A password length of 4 GB in a tiny file.
  CSetup s;
  Bytes damaged = Store(s);
  // The four bytes at eight from the end are all set to 0xFF, which the test's comment above
  // treats as the password length.
  const size_t lengthAt = damaged.size() - 8;
  for (int i = 0; i < 4; ++i) damaged[lengthAt + i] = 0xFF;
  CSetup back;
  back.FtpPassword = {1};
  EXPECT_THROW(LoadMemory(damaged, back, 10, 10), CArchiveException);
  // The failed load leaves the password empty, not holding its old value.
  EXPECT_TRUE(back.FtpPassword.empty());

  // Random bytes: any CException is fine, nothing else.
  std::mt19937 rng(7);
  // The fixed seed makes the 300 rounds the same on every run. Sizes run from 0 to 399 bytes.
  for (int round = 0; round < 300; ++round) {
    Bytes junk(rng() % 400);
    for (auto& b : junk) b = uint8_t(rng());
    CSetup r;
    try {
      // File schemas run from 0 to 10 and the current schema is 0. Any CException counts as
      // success, and any other exception fails the test.
      LoadMemory(junk, r, rng() % 11, 0);
    } catch (const CException&) {}
  }
}

}  // namespace
}  // namespace tx
