/*
 * Tests CArchive's binary format and its error reporting over memory and file streams. Store and
 * Load wrap a CMemoryStream in an archive of the given mode, and Load also demands that the reader
 * consumed every byte. The cases fix the byte layout of texts, numbers, counts and times, and the
 * EndOfFile cause and message for cut data. They also check that damaged lengths fail fast without
 * large allocations (measured with AllocationProbe), and that file streams carry the
 * operating-system error and the path.
 */
#include "store/Archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "AllocationProbe.h"
#include "platform/Errors.h"
#include "records/UploadHistory.h"

namespace tx {
namespace {

using Bytes = std::vector<uint8_t>;

// Close must run before Data is read; an archive that is not closed writes nothing (see
// AbandonedArchiveWritesNothingMore).
Bytes Store(const std::function<void(CArchive&)>& write) {
  CMemoryStream stream;
  CArchive ar(stream, CArchive::Mode::Store);
  write(ar);
  ar.Close();
  return stream.Data();
}

// Loads with the stream given (memory by default) and checks that everything was consumed.
template <class F>
auto Load(const Bytes& bytes, F&& read) {
  CMemoryStream stream(bytes);
  CArchive ar(stream, CArchive::Mode::Load);
  auto result = read(ar);
  // Leftover bytes mean the reader stopped early or the writer wrote extra.
  EXPECT_EQ(ar.BytesLeft(), 0u);
  return result;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns the archive exception's cause, or -1 when f throws nothing; other exception types
// propagate.
int CauseOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CArchiveException& e) {
    return e.GetCause();
  }
  return -1;
}

// Each text is a prefix followed by two bytes per UTF-16 unit. The prefix is 4 bytes up to 254
// units, 6 bytes from 255 to 65533 and 10 bytes from 65534 on, and the cases sit on both sides of
// each step. The final check shows the units stored low byte first.
TEST(Archive, TextLengthLadder) {
  struct Case {
    size_t units;
    Bytes prefix;
  };
  const Case cases[] = {
      {0, {0xFF, 0xFE, 0xFF, 0x00}},
      {3, {0xFF, 0xFE, 0xFF, 0x03}},
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {300, {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}},
      {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
      {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {65535, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    std::string text;
    // Letters cycle a to z, so the content depends on position and misordered units would not
    // compare equal.
    for (size_t i = 0; i < c.units; ++i) text += char('a' + i % 26);
    Bytes bytes = Store([&](CArchive& ar) { ar.WriteText(text); });
    // For example, 300 units give 6 + 600 = 606 bytes.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.units);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    EXPECT_EQ(Load(bytes, [](CArchive& ar) { return ar.ReadText(); }), text);
  }
  EXPECT_EQ(Store([](CArchive& ar) { ar.WriteText("abc"); }),
            (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
}

TEST(Archive, TextCountsUtf16CodeUnits) {
  // é is one unit, the playing card a surrogate pair.
  Bytes bytes = Store([](CArchive& ar) { ar.WriteText("\xC3\xA9\xF0\x9F\x82\xA1"); });
  // The prefix counts 3 units although the UTF-8 input is 6 bytes long.
  EXPECT_EQ(bytes, (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0xE9, 0x00, 0x3C, 0xD8, 0xA1, 0xDC}));
  EXPECT_EQ(Load(bytes, [](CArchive& ar) { return ar.ReadText(); }), "\xC3\xA9\xF0\x9F\x82\xA1");
}

// Texts written without the wide marker are still accepted on load. Their length field widens to
// 16 and 32 bits as the case names say, and their bytes are converted from Windows-1252 to UTF-8.
TEST(Archive, ReadsOlderEightBitTexts) {
  struct Case {
    const char* why;
    Bytes bytes;
    std::string text;
  };
  Bytes long8 = {0xFF, 0x2C, 0x01};
  long8.resize(3 + 300, 'x');
  Bytes u32Len = {0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'o', 'k'};
  const Case cases[] = {
      {"short length byte", {0x03, 'C', 'a', 'f'}, "Caf"},
      {"windows-1252 bytes", {0x04, 'C', 'a', 'f', 0xE9}, "Caf\xC3\xA9"},
      {"euro sign of the code page", {0x01, 0x80}, "\xE2\x82\xAC"},
      {"u16 length", long8, std::string(300, 'x')},
      {"u32 length", u32Len, "ok"},
      {"empty", {0x00}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Load(c.bytes, [](CArchive& ar) { return ar.ReadText(); }), c.text);
  }
}

TEST(Archive, WideTextWithU64LengthAboveLimitIsGenericError) {
  Bytes bytes = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  // A 64-bit length above the reader's limit is reported as Generic rather than EndOfFile, even
  // though the data also ends there.
  EXPECT_EQ(CauseOf([&] { Load(bytes, [](CArchive& ar) { return ar.ReadText(); }); }), CArchiveException::Generic);
}

TEST(Archive, NumbersCountsAndTimes) {
  Bytes bytes = Store([](CArchive& ar) {
    ar.WriteU8(0x12);
    ar.WriteU16(0x3456);
    ar.WriteU32(0x789ABCDE);
    ar.WriteU64(0x0102030405060708ull);
    ar.WriteCount(0);
    ar.WriteCount(65534);
    ar.WriteCount(65535);
    ar.WriteTime(0);
    ar.WriteTime(-2);
  });
  Bytes expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                    0x02, 0x01, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x0A,
                    0x00, 0x00, 0x80, 0,    0,    0,    0,    0,    0,    0,    0,    0x0A, 0x00,
                    0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Both the exact bytes and the round trip are checked, so a writer and a reader that agree on a
  // wrong layout still fail.
  EXPECT_EQ(bytes, expected);
  Load(bytes, [](CArchive& ar) {
    EXPECT_EQ(ar.ReadU8(), 0x12);
    EXPECT_EQ(ar.ReadU16(), 0x3456);
    EXPECT_EQ(ar.ReadU32(), 0x789ABCDEu);
    EXPECT_EQ(ar.ReadU64(), 0x0102030405060708ull);
    EXPECT_EQ(ar.ReadCount(), 0u);
    EXPECT_EQ(ar.ReadCount(), 65534u);
    EXPECT_EQ(ar.ReadCount(), 65535u);
    EXPECT_EQ(ar.ReadTime(), 0);
    EXPECT_EQ(ar.ReadTime(), -2);
    return 0;
  });
}

TEST(Archive, OlderTimesWithoutMarkerAreSignExtended) {
  EXPECT_EQ(Load({0, 0, 0, 0}, [](CArchive& ar) { return ar.ReadTime(); }), 0);
  // Times without the marker are 4 bytes read as signed, so all-ones gives -1.
  EXPECT_EQ(Load({0xFF, 0xFF, 0xFF, 0xFF}, [](CArchive& ar) { return ar.ReadTime(); }), -1);
  EXPECT_EQ(Load({0x80, 0x2E, 0xC9, 0x52}, [](CArchive& ar) { return ar.ReadTime(); }), 1388916352);
}

TEST(Archive, EveryTruncatedPrimitiveIsEndOfFile) {
  struct Case {
    const char* why;
    std::function<void(CArchive&)> write;
    std::function<void(CArchive&)> read;
  };
  const Case cases[] = {
      {"u16", [](CArchive& ar) { ar.WriteU16(7); }, [](CArchive& ar) { ar.ReadU16(); }},
      {"u32", [](CArchive& ar) { ar.WriteU32(7); }, [](CArchive& ar) { ar.ReadU32(); }},
      {"u64", [](CArchive& ar) { ar.WriteU64(7); }, [](CArchive& ar) { ar.ReadU64(); }},
      {"time", [](CArchive& ar) { ar.WriteTime(7); }, [](CArchive& ar) { ar.ReadTime(); }},
      {"long count", [](CArchive& ar) { ar.WriteCount(70000); }, [](CArchive& ar) { ar.ReadCount(); }},
      {"short text", [](CArchive& ar) { ar.WriteText("abc"); }, [](CArchive& ar) { ar.ReadText(); }},
      {"300-unit text", [](CArchive& ar) { ar.WriteText(std::string(300, 'q')); }, [](CArchive& ar) { ar.ReadText(); }},
      {"65534-unit text", [](CArchive& ar) { ar.WriteText(std::string(65534, 'q')); },
       [](CArchive& ar) { ar.ReadText(); }},
      {"block", [](CArchive& ar) { ar.Write("12345", 5); }, [](CArchive& ar) { ar.ReadBlock(5); }},
  };
  for (const auto& c : cases) {
    Bytes full = Store(c.write);
    // Every cut inside the length prefix, and a few inside the body.
    for (size_t cut = 0; cut < full.size(); cut += (cut < 16 ? 1 : 997)) {
      SCOPED_TRACE(std::string(c.why) + " cut at " + std::to_string(cut));
      Bytes part(full.begin(), full.begin() + cut);
      // The stream is named so the end-of-file message can be checked to carry the path.
      CMemoryStream stream(part, "C:\\data\\ProgramData.bin");
      CArchive ar(stream, CArchive::Mode::Load);
      try {
        c.read(ar);
        ADD_FAILURE() << "no error";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.GetCause(), CArchiveException::EndOfFile);
        EXPECT_EQ(e.Message(), "Attempted to access C:\\data\\ProgramData.bin past its end.");
      }
    }
  }
}

TEST(Archive, ByteBlockReadReportsWhatWasAvailable) {
  Bytes bytes = {1, 2, 3};
  CMemoryStream stream(bytes);
  CArchive ar(stream, CArchive::Mode::Load);
  uint8_t buf[8] = {};
  // Read reports how many bytes it could copy instead of throwing, and answers 0 once at the end;
  // ReadBlock throws instead.
  EXPECT_EQ(ar.Read(buf, 8), 3u);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(ar.Read(buf, 8), 0u);
}

// A stream that cannot tell how much is left, like a pipe.
class UnsizedStream : public CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;
  // With UnknownSize the archive cannot compare a claimed length with the bytes left.
  uint64_t Remaining() const override { return UnknownSize; }
};

// Both stream kinds must reach EndOfFile in under 500 ms with no single allocation of 4 MiB or
// more, so the claimed length is never allocated in one piece.
TEST(Archive, DamagedLengthFailsWithoutTakingThatMuchMemory) {
  // Wide text claiming 0x7FFFFFFE units, a block of 2 GiB, each followed by a few bytes only.
  Bytes text = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a', 0};
  // The 100000 padding bytes let the reader get well past the prefix before the data runs out.
  Bytes pad(100000, 'x');
  Bytes bigText = Concat({text, pad});
  for (bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "sized stream" : "unsized stream");
    for (int which = 0; which < 2; ++which) {
      std::unique_ptr<CMemoryStream> stream;
      Bytes data = which == 0 ? bigText : pad;
      if (sized)
        stream = std::make_unique<CMemoryStream>(data);
      else
        stream = std::make_unique<UnsizedStream>(data);
      CArchive ar(*stream, CArchive::Mode::Load);
      // The probe starts after the archive is built, so the archive's own setup allocations are
      // not counted.
      AllocationProbe probe;
      auto start = std::chrono::steady_clock::now();
      int cause = CauseOf([&] {
        if (which == 0)
          ar.ReadText();
        else
          ar.ReadBlock(size_t(1) << 31);
      });
      auto took = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(cause, CArchiveException::EndOfFile);
      EXPECT_LT(probe.Largest(), 4u * 1024 * 1024);
      EXPECT_LT(took, std::chrono::milliseconds(500));
    }
  }
  // A list count larger than the bytes left is caught before the elements are made.
  Bytes list = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  CMemoryStream stream(list);
  CArchive ar(stream, CArchive::Mode::Load);
  uint32_t n = ar.ReadCount();
  // RequireBytes lets a caller check count times element size against the bytes left before
  // creating any element.
  EXPECT_EQ(CauseOf([&] { ar.RequireBytes(uint64_t(n) * 4); }), CArchiveException::EndOfFile);
}

// A history list whose count is damaged, read from a stream that cannot tell its size, fails
// at the end of the data without taking memory for the records it claims.
TEST(Archive, DamagedHistoryCountOfUnsizedStreamTakesNoMemoryForMissingRecords) {
  // Serialize reads the count first. The unsized stream cannot prove the count wrong in advance,
  // yet it must still fail at EndOfFile with no large allocation and leave the list empty.
  UnsizedStream stream(Bytes{0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'x'});
  CArchive ar(stream, CArchive::Mode::Load);
  CColScoreFile history;
  AllocationProbe probe;
  EXPECT_EQ(CauseOf([&] { history.Serialize(ar); }), CArchiveException::EndOfFile);
  EXPECT_LT(probe.Largest(), 4u * 1024 * 1024);
  EXPECT_EQ(history.GetCount(), 0u);
}

TEST(Archive, WrongDirectionIsProgrammingError) {
  CMemoryStream stream;
  CArchive store(stream, CArchive::Mode::Store);
  // Reading from a storing archive reports WriteOnly, and writing to a loading one reports
  // ReadOnly.
  EXPECT_EQ(CauseOf([&] { store.ReadU32(); }), CArchiveException::WriteOnly);
  CArchive load(stream, CArchive::Mode::Load);
  EXPECT_EQ(CauseOf([&] { load.WriteU32(1); }), CArchiveException::ReadOnly);
  EXPECT_TRUE(store.IsStoring());
  EXPECT_TRUE(load.IsLoading());
}

// Destroyed without Close, the archive drops its buffered value, so the stream stays empty.
TEST(Archive, AbandonedArchiveWritesNothingMore) {
  CMemoryStream stream;
  {
    CArchive ar(stream, CArchive::Mode::Store);
    ar.WriteU32(1);
  }
  EXPECT_TRUE(stream.Data().empty());
}

class ArchiveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random directory name keeps concurrent runs apart, and TearDown removes it with everything
    // inside.
    dir_ = std::filesystem::temp_directory_path() / ("tx_archive_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ArchiveFile, MixedPrimitivesAcrossBufferBoundaries) {
  auto path = dir_ / "mixed.bin";
  std::mt19937 rng(42);
  std::vector<std::string> texts;
  // The 3000 texts have random lengths up to 699 letters plus é. With the bytes, times and the
  // 10000-byte block after record 1500, each kind of value lands at many different file offsets.
  for (int i = 0; i < 3000; ++i) texts.push_back(std::string(rng() % 700, char('A' + i % 26)) + "\xC3\xA9");
  Bytes block(10000);
  for (auto& b : block) b = uint8_t(rng());
  {
    CFileStream file(path, CFileStream::Mode::Write);
    CArchive ar(file, CArchive::Mode::Store);
    ar.WriteCount(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      ar.WriteText(texts[i]);
      ar.WriteU8(uint8_t(i));
      ar.WriteTime(int64_t(i) * 1000003);
      if (i == 1500) ar.Write(block.data(), block.size());
    }
    ar.Close();
    // The archive is closed before the file so its buffered data reaches the file first.
    file.Close();
  }
  CFileStream file(path, CFileStream::Mode::Read);
  CArchive ar(file, CArchive::Mode::Load);
  // On a file stream, BytesLeft starts at the file's full size.
  ASSERT_EQ(ar.BytesLeft(), std::filesystem::file_size(path));
  ASSERT_EQ(ar.ReadCount(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(ar.ReadText(), texts[i]);
    ASSERT_EQ(ar.ReadU8(), uint8_t(i));
    ASSERT_EQ(ar.ReadTime(), int64_t(i) * 1000003);
    if (i == 1500) {
      ASSERT_EQ(ar.ReadBlock(block.size()), block);
    }
  }
  EXPECT_EQ(ar.BytesLeft(), 0u);
  EXPECT_EQ(CauseOf([&] { ar.ReadU8(); }), CArchiveException::EndOfFile);
}

TEST_F(ArchiveFile, OpenFailureCarriesSystemError) {
  try {
    CFileStream file(dir_ / "missing.bin", CFileStream::Mode::Read);
    ADD_FAILURE();
  } catch (const CFileException& e) {
    // Opening a missing file throws from the CFileStream constructor, carrying FileNotFound and
    // the full path.
    EXPECT_EQ(e.OsError(), err::FileNotFound);
    EXPECT_EQ(e.Path(), (dir_ / "missing.bin").string());
  }
}

TEST(ArchiveDiskFull, WriteFailureIsFileErrorWithDiskFull) {
  // /dev/full accepts the open but fails every write with no space left, so the test is skipped
  // where it does not exist.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    CFileStream file("/dev/full", CFileStream::Mode::Write);
    CArchive ar(file, CArchive::Mode::Store);
    // The failure may come from any write, from ar.Close or from file.Close; any of them must
    // throw CFileException with DiskFull.
    for (int i = 0; i < 5000; ++i) ar.WriteText("some history record text");
    ar.Close();
    file.Close();
    ADD_FAILURE() << "no error";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.OsError(), err::DiskFull);
    EXPECT_EQ(e.Path(), "/dev/full");
  }
}

}  // namespace
}  // namespace tx
