// FTP upload through CFTPWorker against a local pyftpdlib:
//   bench_ftp_upload [MIB] [FILES]
// 1. one file of MIB MiB (default 50): the worker's time (login, upload, quit) as a ratio to
//    `curl -T` of the same file in the same run, best and median of seven each, taken in turn;
// 2. FILES files of 3 KB (default 200) in one login: the time, and the FTP commands per file
//    from the server's command log;
// 3. the first 50 of them again with 50 ms before every reply (a slow line's round trip),
//    against the minimum that their command sequence implies.
// Starts and stops its own server; prints the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Servers.h"
#include "TestEnv.h"
#include "net/ftp/FTPWorker.h"
#include "platform/Process.h"
#include "store/Password.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void WriteRandom(const fs::path& path, size_t bytes) {
  std::mt19937_64 rng(42);
  std::vector<uint64_t> block(1 << 16);
  std::ofstream out(path, std::ios::binary);
  for (size_t done = 0; done < bytes;) {
    for (auto& w : block) w = rng();
    size_t n = std::min(bytes - done, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n));
    done += n;
  }
}

bool RunCurl(const fs::path& file, const std::string& url) {
  tx::CProcess p;
  tx::ProcessOptions o;
  if (tx::StartProcess({"curl", "-s", "-S", "-T", file.string(), url}, o, p) != 0) return false;
  tx::WaitResult r = p.Wait(-1);
  return r.Finished && r.ExitCode == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? size_t(std::atoi(argv[1])) : 50;
  const int files = argc > 2 ? std::atoi(argv[2]) : 200;
  tx::test::TestEnv env;
  tx::test::FtpServer ftp({.maxSeconds = 900});

  tx::FtpSettings s;
  s.FtpServer = ftp.HostPort();
  s.FtpUser = "club";
  s.PassiveFtp = true;
  s.FtpPasswordScheme = tx::MachinePasswordSchemeId;
  uint32_t error = 0;
  if (!tx::Encrypt("secret", tx::MachinePasswordSchemeId, s.FtpPassword, error)) {
    std::fprintf(stderr, "cannot protect the password: error %u\n", error);
    return 1;
  }

  const fs::path big = env.Dir("local") / "big.bin";
  WriteRandom(big, mib << 20);
  std::vector<double> curlTimes, workerTimes;
  for (int round = 0; round < 7; ++round) {
    auto t = Clock::now();
    if (!RunCurl(big, "ftp://club:secret@" + ftp.HostPort() + "/curl.bin")) {
      std::fprintf(stderr, "curl -T failed\n");
      return 1;
    }
    curlTimes.push_back(Seconds(t));
    t = Clock::now();
    {
      tx::CFTPWorker w(env.Svc, s);
      if (!w.UploadFile(big.string(), "worker.bin")) {
        std::fprintf(stderr, "worker upload failed\n");
        return 1;
      }
    }
    workerTimes.push_back(Seconds(t));
  }
  if (fs::file_size(ftp.Root() / "worker.bin") != (mib << 20)) {
    std::fprintf(stderr, "worker upload has the wrong size\n");
    return 1;
  }
  std::sort(curlTimes.begin(), curlTimes.end());
  std::sort(workerTimes.begin(), workerTimes.end());
  const double bestWorker = workerTimes.front(), bestCurl = curlTimes.front();
  const double medWorker = workerTimes[workerTimes.size() / 2], medCurl = curlTimes[curlTimes.size() / 2];
  std::printf(
      "upload of %zu MiB: best worker %.3f s, curl -T %.3f s, ratio %.2f; median worker %.3f s, "
      "curl -T %.3f s, ratio %.2f (target <= 1.2)\n",
      mib, bestWorker, bestCurl, bestWorker / bestCurl, medWorker, medCurl, medWorker / medCurl);

  std::vector<fs::path> small;
  std::string body(3 * 1024, 'x');
  for (int i = 0; i < files; ++i) small.push_back(env.WriteFile("small/p" + std::to_string(i) + ".htm", body));
  ftp.WaitIdle();
  ftp.ClearLog();
  auto t = Clock::now();
  {
    tx::CFTPWorker w(env.Svc, s);
    if (!w.Login()) return 1;
    for (int i = 0; i < files; ++i)
      if (!w.UploadFile(small[size_t(i)].string(), "site/2026/p" + std::to_string(i) + ".htm")) return 1;
  }
  const double smallTime = Seconds(t);
  ftp.WaitIdle();
  const std::vector<std::string> commands = ftp.Commands();
  std::printf("%d files of 3 KB in one login: %.3f s (%.1f ms per file), %zu FTP commands, %.2f per file\n", files,
              smallTime, smallTime * 1000 / files, commands.size(), double(commands.size()) / files);
  std::vector<std::pair<std::string, int>> verbs;
  for (const auto& c : commands) {
    std::string v = c.substr(0, c.find(' '));
    auto it = std::find_if(verbs.begin(), verbs.end(), [&](const auto& p) { return p.first == v; });
    if (it == verbs.end())
      verbs.push_back({v, 1});
    else
      ++it->second;
  }
  std::printf("commands:");
  for (const auto& [v, n] : verbs) std::printf(" %s=%d", v.c_str(), n);
  std::printf("\n");

  const int slowFiles = std::min(files, 50);
  const int delayMs = 50;
  ftp.SetFaults({.delayMs = delayMs});
  ftp.WaitIdle();
  ftp.ClearLog();
  t = Clock::now();
  {
    tx::CFTPWorker w(env.Svc, s);
    if (!w.Login()) return 1;
    for (int i = 0; i < slowFiles; ++i)
      if (!w.UploadFile(small[size_t(i)].string(), "slow/2026/p" + std::to_string(i) + ".htm")) return 1;
  }
  const double slowTime = Seconds(t);
  ftp.SetFaults({});
  ftp.WaitIdle();
  const std::vector<std::string> slow = ftp.Commands();
  // Every command waits for its reply, a transfer for a second one, and the greeting.
  size_t transfers = 0, cwds = 0, mkds = 0;
  for (const auto& c : slow) {
    transfers += c.rfind("STOR ", 0) == 0 || c.rfind("NLST", 0) == 0 || c.rfind("LIST", 0) == 0;
    cwds += c.rfind("CWD ", 0) == 0;
    mkds += c.rfind("MKD ", 0) == 0;
  }
  const size_t replies = slow.size() + transfers + 1;
  const double minimum = double(replies) * delayMs / 1000;
  std::printf(
      "%d files with %d ms per reply: %.3f s, %zu commands (%.2f per file; %zu CWD, %zu MKD in all), minimum %zu "
      "replies x %d ms = %.3f s, %.2f x the minimum (target <= 1.15)\n",
      slowFiles, delayMs, slowTime, slow.size(), double(slow.size()) / slowFiles, cwds, mkds, replies, delayMs, minimum,
      slowTime / minimum);
  return 0;
}
