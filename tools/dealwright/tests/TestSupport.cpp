/*
 * Implements the test helpers: temporary folders deleted along with their contents, fixture paths,
 * binary whole-file reads and writes, and two ways to run a program. RunInProcess calls the
 * converter's entry point with string streams. RunProcess spawns any program with its output and
 * error sent to files in a temporary folder. It then polls the program until it exits or a
 * deadline passes, and reads those files. A global test environment releases the drawing libraries
 * once all tests have run.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "HandPdf.h"
#include "Run.h"
#include "Text.h"

extern char** environ;

namespace dwtest {
namespace {

// Leak checkers would otherwise report the drawing library's font caches.
class ReleaseAtExit : public ::testing::Environment {
 public:
  void TearDown() override { dw::ReleaseDrawingLibraries(); }
};
// Registered during static initialisation, so it covers every test binary that links this file;
// the gtest framework takes ownership of the object.
const auto* const kRelease = ::testing::AddGlobalTestEnvironment(new ReleaseAtExit);

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("dwtest-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so a name clash simply draws
    // another number.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // The error_code form stops a failed removal from throwing inside a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path Fixture(const std::string& name) { return fs::path(DW_FIXTURES) / name; }

dw::HandRecordSet ReadRecords(const fs::path& path) {
  std::vector<std::string> warnings;
  return dw::ReadHandRecords(path, warnings);
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps \r\n and every byte as stored, because the tests compare file contents
  // exactly.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

RunResult RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  RunResult r;
  r.Code = dw::Run(args, out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

RunResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, int timeoutSeconds) {
  // Output goes to files rather than pipes, so the child cannot block on a full pipe while this
  // process only polls it.
  TempDir dir;
  const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child as descriptors 1 and 2 before the program starts, truncating the file.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv[0] is the program path. The pointers point into all, which must stay alive until the
  // spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  // A variable given replaces the inherited one: the first of two with one name would count.
  auto givenName = [&](const std::string& entry) {
    // The name keeps its '=', so a given "TZ=" does not replace an inherited "TZX=" entry.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : env)
      if (e.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!givenName(*e)) envStrings.emplace_back(*e);
  // The given entries follow the inherited ones that survived the filter.
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  // posix_spawn takes program as a path and does not search PATH.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // On a failed spawn, Code stays -1.
    r.Err = "cannot start " + program;
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns at once, so the deadline is checked every 5 ms instead of blocking in the
    // wait.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The wait reaps the killed child so it does not linger. Code stays -1, telling a timeout
      // apart from a real exit.
      waitpid(pid, &status, 0);
      r.Err = "timed out";
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A death by signal maps to 128 plus the signal number, the way shells report it; SIGKILL (9)
  // gives 137.
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.Out = ReadFile(outPath);
  r.Err = ReadFile(errPath);
  return r;
}

std::vector<std::string> Lines(const std::string& text) { return dw::SplitLines(text); }

std::vector<std::string> BodyLines(const std::string& html) {
  std::vector<std::string> body;
  bool inside = false;
  for (const std::string& line : Lines(html)) {
    // Only the first six characters are lowered, which is enough to compare against "</body".
    // "<body class=..." matches too.
    const std::string low = dw::Lower(line.substr(0, 6));
    if (!inside) {
      // The opening line itself is not kept, and nothing is kept before it. If no line opens the
      // body, the result is empty.
      inside = low.rfind("<body", 0) == 0;
      continue;
    }
    // If no closing line comes, every line after the opening one is kept.
    if (low.rfind("</body", 0) == 0) break;
    body.push_back(line);
  }
  return body;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

}  // namespace dwtest
