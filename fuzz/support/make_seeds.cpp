// Writes seed inputs for the fuzz targets below the folder given: setup documents of the current
// and older schema numbers in setup/, history files of both record versions in history/, and
// text score files in score/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzServices.h"
#include "records/SetupSerialize.h"
#include "records/UploadHistory.h"
#include "store/Archive.h"
#include "store/Sha256.h"

namespace fs = std::filesystem;

namespace {

// Writes n raw bytes to path, replacing any file already there.
void Save(const fs::path& path, const void* bytes, size_t n) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(n));
}

void Save(const fs::path& path, const std::vector<uint8_t>& bytes) { Save(path, bytes.data(), bytes.size()); }

// The hash is taken from the name, so records made from different names differ. For example,
// Record("a") gets a page name of "a.htm" and a path ending in "a.txt".
tx::CScoreFile Record(const char* name) {
  tx::CScoreFile r;
  r.Hash = tx::CSha256::Digest(name);
  r.Path = std::string("C:\\ACBLSCOR\\GAMEFILE\\") + name + ".txt";
  r.WebPageName = std::string(name) + ".htm";
  r.Event = "Club Pairs";
  r.DateText = "January 5, 2014";
  r.Posted = 1388953000;
  return r;
}

}  // namespace

// Takes exactly one argument, the seed folder; any other count prints the usage line and returns
// 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // All three subfolders are made before anything is written.
  for (const char* sub : {"setup", "history", "score"}) fs::create_directories(root / sub);
  tx::fuzz::FuzzServices services;
  {
    tx::CSetup s;
    s.WebsiteUrl = "http://club.example/";
    s.FtpServer = "ftp.club.example";
    s.FtpPassword = {1, 2, 3};
    s.IndexData = {Record("a")};
    tx::SetupLoadState state;
    tx::CMemoryStream out;
    tx::CArchive ar(out, tx::CArchive::Mode::Store);
    // The schema number comes first, ahead of a body written in the schema 10 layout.
    ar.WriteU32(10);
    tx::SerializeSetup(ar, s, 10, 10, state, services.Svc);
    ar.Close();
    // The same body under older schema numbers starts the search in each older layout.
    for (uint8_t schema : {0, 4, 7, 9, 10}) {
      // Only the first byte of the leading schema number is replaced. Every chosen number fits in
      // one byte, so each seed keeps the same body under a different number.
      std::vector<uint8_t> bytes = out.Data();
      bytes[0] = schema;
      Save(root / "setup" / ("schema" + std::to_string(schema) + ".tsu"), bytes);
    }
  }
  // Both seeds hold a body written after the number 1 with records "a" and "b". Only the first
  // byte is then set to the version, so the version 0 seed holds a body in the newer layout.
  for (uint32_t version : {0u, 1u}) {
    tx::CColScoreFile history;
    history.Add(Record("a"));
    history.Add(Record("b"));
    tx::CMemoryStream out;
    tx::CArchive ar(out, tx::CArchive::Mode::Store);
    ar.WriteU32(1);
    history.Serialize(ar);
    ar.Close();
    std::vector<uint8_t> bytes = out.Data();
    bytes[0] = uint8_t(version);
    Save(root / "history" / ("history" + std::to_string(version) + ".bin"), bytes);
  }
  // Four score texts with differing layouts and line ends.
  const std::string scores[] = {
      "Club Pairs Wednesday Aft Session January 5, 2014\r\n  Section  A  North-South\r\n 1  62.50  Pair 1\r\n",
      "<html>\n<body>\nEVENT&gt;Open Pairs|SESSION&gt;Monday Evening|SECTION&gt;B|DATE&gt;Mar 3, 2014|MP "
      "LIMITS&gt;nlm\n</body>\n",
      "EVENT>Swiss\rSESSION>|SECTION>C\r\nDATE>Feb 30, 2014\n\nMP LIMITS>750/300\n",
      "Caf\xc3\xa9 Pairs Sunday Late Session Dec 31, 1999\nSection BB\n\xff\xfe bad \xe2\x82 text\n"};
  // The files are numbered from 1, giving score1.txt through score4.txt.
  int n = 0;
  for (const std::string& text : scores)
    Save(root / "score" / ("score" + std::to_string(++n) + ".txt"), text.data(), text.size());
  return 0;
}
