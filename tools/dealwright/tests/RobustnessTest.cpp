/*
 * Feeds the converter random bytes and randomly edited copies of eight seed inputs over 400
 * rounds, so each input kind gets 50 rounds. Every run must end with code 0, 2, 3 or 4, and a
 * non-zero code must come with a message. After a successful run, any page present must open its
 * body with the key comment. Mutate and Noise make the bytes. The round index picks the kind, the
 * file name and the command line.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"

namespace dwtest {
namespace {

std::string Mutate(std::string s, std::mt19937& rng) {
  // Makes one to eight edits. Each edit either overwrites a byte, deletes up to 20 bytes, inserts
  // one format-significant character, or copies a slice of up to 40 bytes of the string into
  // itself. The loop stops once the string is empty, because a position then needs a non-zero
  // size.
  const int edits = 1 + int(rng() % 8);
  for (int e = 0; e < edits && !s.empty(); ++e) {
    const size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = char(rng()); break;
      case 1: s.erase(at, 1 + rng() % 20); break;
      // The index is taken modulo the literal's 22 characters, the embedded \0 among them, so its
      // terminating zero is never picked.
      case 2: s.insert(at, 1, "[]\"\\.|-:\n\r\0 NESWAKQJT1"[rng() % 22]); break;
      // substr clamps the slice at the string's end, so a slice taken near the end comes out
      // shorter.
      default: s.insert(at, s.substr(rng() % s.size(), rng() % 40)); break;
    }
  }
  return s;
}

std::string Noise(std::mt19937& rng) {
  // Gives up to 2999 random bytes; a length of zero gives an empty file.
  std::string s(rng() % 3000, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

}  // namespace

// Whatever the files hold, the program ends with one of its own codes and a message.
TEST(Robustness, RandomAndMangledInputsNeverCrash) {
  TempDir dir;
  // A fixed seed makes every run of the test see the same inputs.
  std::mt19937 rng(20251105);
  // Dealing-machine files of two boards: North all spades, East all hearts, South all diamonds.
  const std::string numbers = "010203040506070809101112131415161718192021222324252627282930313233343536373839";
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
  const std::string seeds[] = {ReadFile(Fixture("sample.pbn")),
                               ReadFile(Fixture("sample.lin")),
                               numbers + sorted + "YN1  1 2  " + numbers + sorted + "YN1  1 2  ",
                               "[Document]\r\nFrom Board=1\r\nTo Board=2\r\nBoard 01=aaaaaabffffffkkkkkklpppppp000\r\n"
                               "Board 02=aaaaaabffffffkkkkkklpppppp000\r\n",
                               numbers + "\r\n" + numbers + "\r\n",
                               ReadFile(Fixture("251105A.txt")),
                               ReadFile(Fixture("140105A.txt")),
                               ReadFile(Fixture("layout-external.pbn"))};
  // names[k] gives the file name for seeds[k], so the extension matches the seed's format. Both
  // score-file seeds use s.txt.
  const char* const names[] = {"h.pbn", "h.lin", "h.dup", "h.dlm", "h.bri", "s.txt", "s.txt", "l.pbn"};
  for (int i = 0; i < 400; ++i) {
    const size_t kind = size_t(i) % 8;
    // Every third round writes pure noise in place of a mutated seed, still under that kind's file
    // name.
    const std::string bytes = i % 3 == 0 ? Noise(rng) : Mutate(seeds[kind], rng);
    const fs::path input = dir / names[kind];
    WriteFile(input, bytes);
    std::vector<std::string> args;
    // The solver is slow next to the readers: only some rounds ask for the analysis.
    if (kind <= 4)
      args = {input.string(), i % 40 < 8 ? "/dda" : "/quiet",  "/pdf",  (dir / "o.pdf").string(),
              "/acbl",        Fixture("251105A.txt").string(), "/html", (dir / "o.htm").string()};
    else if (kind <= 6)
      args = {"/sort", "/acbl", input.string(), "/html", (dir / "o.htm").string()};
    else
      args = {Fixture("sample.pbn").string(),  "/layout", input.string(),          "/pdf",
              (dir / "o.pdf").string(),        "/layout", input.string(),          "/acbl",
              Fixture("140105A.txt").string(), "/html",   (dir / "o.htm").string()};
    const RunResult r = RunInProcess(args);
    // Code 1, which an unknown switch gives, is not accepted, because every command line built
    // here is well formed.
    ASSERT_TRUE(r.Code == 0 || r.Code == 2 || r.Code == 3 || r.Code == 4) << i << ": " << r.Code << " " << r.Err;
    if (r.Code != 0) {
      EXPECT_FALSE(r.Err.empty());
    } else if (fs::exists(dir / "o.htm")) {
      const std::vector<std::string> body = BodyLines(ReadFile(dir / "o.htm"));
      ASSERT_FALSE(body.empty());
      EXPECT_EQ(body[0].rfind("<!-- EVENT&gt;", 0), 0u) << i;
    }
  }
}

}  // namespace dwtest
