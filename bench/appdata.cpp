// SaveData of an upload history of 100,000 records (safe replacement of ProgramData.bin) and
// LoadAppData of it at start-up; prints both times and the file size. Each round also saves
// after another copy of the program has saved meanwhile, so that the save reads the stored
// history and applies its own change to it (the merge).
//   bench_appdata [RECORDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "documents/AppData.h"
#include "log/Logfile.h"
#include "platform/Environment.h"
#include "platform/Profile.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "store/Sha256.h"
#include "testing/RecordingUi.h"

namespace {

tx::CScoreFile Sample(int i) {
  char day[16];
  std::snprintf(day, sizeof day, "%02d%02d%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28);
  tx::CScoreFile r;
  r.Hash = tx::CSha256::Digest("record " + std::to_string(i));
  r.Path = std::string("C:\\ACBLSCOR\\GAMEFILE\\") + day + "A.txt";
  r.HandRecordPath = std::string("C:\\Hands\\") + day + "A.pbn";
  r.Flags = tx::CScoreFile::LocalFile | tx::CScoreFile::HandRecordUploaded;
  r.Size = 20000 + i;
  r.Modified = 1388953000 + int64_t(i) * 3600;
  r.Posted = r.Modified + 600;
  r.WebPageName = std::string("20") + day + "anlma.htm";
  r.InsertNumber = i % 3;
  r.Event = "Club Championship Pairs";
  r.Session = "Wednesday Aft";
  r.Section = "A";
  r.DateText = "January 5, 2014";
  r.Limits = "750/300/0";
  return r;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() /
      ("tx-bench-appdata-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(root);
  tx::SetEnvironmentVariable("TABULONIX_COMMON_DATA", root.string());

  tx::CProfile profile(root / "settings.ini");
  tx::CLogfile log(root);
  tx::CStatusChannel status;
  tx::CRecordingUi ui;
  tx::Services svc{log, status, ui, profile};

  tx::AppData data;
  for (int i = 0; i < records; ++i) data.History.Add(Sample(i));

  // Three rounds: the machine is shared, so the spread matters as much as one figure. CPU
  // time is the process's own, apart from waiting for the disk or for other programs.
  bool saved = true;
  size_t count = 0;
  double worstSave = 0, worstLoad = 0, worstMerge = 0;
  for (int round = 1; round <= 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    std::clock_t c0 = std::clock();
    saved = tx::SaveData(svc, data) && saved;
    const double save = Seconds(t0), saveCpu = double(std::clock() - c0) / CLOCKS_PER_SEC;

    tx::AppData loaded;
    t0 = std::chrono::steady_clock::now();
    c0 = std::clock();
    tx::LoadAppData(svc, loaded);
    const double load = Seconds(t0), loadCpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    count = loaded.History.GetCount();
    worstSave = std::max(worstSave, save);
    worstLoad = std::max(worstLoad, load);

    // Another copy posts a file and saves; then this copy posts one and saves: the merge.
    loaded.History.AddOrReplace(Sample(records + 2 * round));
    saved = tx::SaveData(svc, loaded) && saved;
    data.History.AddOrReplace(Sample(records + 2 * round + 1));
    t0 = std::chrono::steady_clock::now();
    c0 = std::clock();
    saved = tx::SaveData(svc, data) && saved;
    const double merge = Seconds(t0), mergeCpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    worstMerge = std::max(worstMerge, merge);
    std::printf(
        "round %d: SaveData %.3f s (cpu %.3f)%s, LoadAppData %.3f s (cpu %.3f), %zu records; "
        "SaveData after another copy's save %.3f s (cpu %.3f), %zu records\n",
        round, save, saveCpu, saved ? "" : " FAILED", load, loadCpu, count, merge, mergeCpu, data.History.GetCount());
  }
  uint32_t error = 0;
  const uint64_t size = fs::file_size(tx::GetAppDataPath(false, error));
  std::printf("records %d, file %.1f MB\n", records, size / 1e6);
  std::printf("SaveData    worst %.3f s (target < 0.5 s)\n", worstSave);
  std::printf("LoadAppData worst %.3f s (target < 0.5 s)\n", worstLoad);
  std::printf("SaveData after another copy's save worst %.3f s (target < 0.5 s)\n", worstMerge);
  fs::remove_all(root);
  // Every round's two posted files are kept (each replaced a record of its page): none lost.
  bool kept = data.History.GetCount() == size_t(records);
  for (int i = records + 2; i <= records + 7; ++i) kept = kept && data.History.Lookup(Sample(i));
  return saved && kept ? 0 : 1;
}
