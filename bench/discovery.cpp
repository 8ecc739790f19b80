// Discovery over a large score file directory: the scan that opens only files newer than the
// cut-off, and a repost that opens, parses and digests every file, timed against sha256sum.
// Usage: bench_discovery [files=20000] [folder]
#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "log/Logfile.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "posting/Discovery.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "testing/RecordingUi.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sets the file's modification time to t seconds since the Unix epoch, converted through the
// system clock into the filesystem clock.
void SetTime(const fs::path& p, int64_t t) {
  fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(t))));
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  // A folder given on the command line is filled and reused but never removed.
  fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tx-bench-discovery";
  fs::create_directories(dir);
  const int64_t base = 1500000000;
  std::string body;
  // Lines are appended until the text reaches 10,000 characters; each ends in CR LF, as the header
  // written before it does.
  for (int line = 0; body.size() < 10000; ++line)
    body += fmt::format("{:3d}  N-S  {:5.2f}  {:4d}  Pair {} and partner  section A board {}\r\n", line, line * 1.5,
                        line * 7, line, line % 27);
  for (int i = 0; i < count; ++i) {
    fs::path p = dir / fmt::format("{:06d}A.txt", i);
    // Existing files are kept from an earlier run, but every file's time is set again below, so
    // the timings see the same layout either way.
    if (!fs::exists(p)) {
      std::FILE* f = std::fopen(p.c_str(), "wb");
      std::string text = fmt::format("Club Pairs {} Wednesday Aft Session January 5, 2014\r\nSection  A\r\n", i) + body;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    // All but the last ten files get the cut-off time itself and those ten get base + 100; with
    // 20,000 files that is 019990A.txt to 019999A.txt, the only ones newer than the cut-off.
    SetTime(p, i < count - 10 ? base : base + 100);
  }

  tx::CProfile profile{dir / "profile.ini"};
  tx::CLogfile log{fs::path()};
  tx::CStatusChannel status;
  tx::CRecordingUi ui;
  tx::Services services{log, status, ui, profile};
  tx::CSetup setup;
  setup.ScoreFileDirectory = dir.string();
  setup.PostFilesModifiedAfter = base;
  // The history stays empty, so no file counts as already posted.
  tx::CColScoreFile history;

  tx::CSFPtrArray list;
  for (int round = 1; round <= 3; ++round) {
    list.clear();
    // The cut-off is set again each round so every scan starts from the same setting.
    setup.PostFilesModifiedAfter = base;
    auto t0 = std::chrono::steady_clock::now();
    tx::FindNewScoreFiles(services, setup, list, tx::PostMode::PostNew, history);
    double scan = Seconds(std::chrono::steady_clock::now() - t0);
    std::printf("round %d: FindNewScoreFiles, %d files, %zu new: %.3f s (target < 0.2 s)\n", round, count, list.size(),
                scan);
  }

  // Repost and sha256sum take turns, so that both see the same load on a shared machine.
  double bestRatio = 1e9, ratios = 0;
  for (int round = 1; round <= 3; ++round) {
    list.clear();
    // A cut-off of zero lets every file in the folder qualify.
    setup.PostFilesModifiedAfter = 0;
    auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    tx::FindNewScoreFiles(services, setup, list, tx::PostMode::Repost, history);
    double repost = Seconds(std::chrono::steady_clock::now() - t0);
    const double repostCpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    const size_t found = list.size();
    list.clear();

    // sha256sum over the same files, started without a shell, in batches of 1000 arguments.
    t0 = std::chrono::steady_clock::now();
    // Arguments go in batches of 1000: 20,000 files make 20 processes, and the last batch stops at
    // count.
    for (int first = 0; first < count; first += 1000) {
      std::vector<std::string> argv2 = {"sha256sum"};
      for (int i = first; i < std::min(count, first + 1000); ++i)
        argv2.push_back((dir / fmt::format("{:06d}A.txt", i)).string());
      tx::ProcessOptions options;
      // The digests themselves are discarded; only the elapsed time is compared.
      options.StdOutFile = "/dev/null";
      tx::CProcess process;
      if (tx::StartProcess(argv2, options, process) != 0) {
        std::printf("sha256sum could not be started\n");
        return 1;
      }
      // Each batch is waited for before the next starts, so the timed span covers all of them one
      // after another.
      process.Wait(-1);
    }
    double sum = Seconds(std::chrono::steady_clock::now() - t0);
    // Above 1 means the repost was slower; e.g. 3.0 s against 2.0 s gives 1.5, exactly the target.
    const double ratio = repost / sum;
    bestRatio = std::min(bestRatio, ratio);
    ratios += ratio;
    std::printf("round %d: repost (open, parse, digest all %zu) %.3f s (cpu %.3f); sha256sum %.3f s; ratio %.2f\n",
                round, found, repost, repostCpu, sum, ratio);
  }
  // The mean divides by 3, the fixed number of rounds of the loop above.
  std::printf("repost / sha256sum: mean %.2f, best %.2f (target <= 1.5)\n", ratios / 3, bestRatio);
  return 0;
}
