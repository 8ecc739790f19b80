/*
 * Runs the built command-line program as a child process for end-to-end tests and gathers what it
 * did. The constructor makes a private scratch folder with the standard input file and the capture
 * files, builds argv and an environment from the test's own, and spawns the child with
 * posix_spawn. When standard error is to be a terminal, a pseudo-terminal is opened and a reader
 * thread drains it into terminalText_ under terminalLock_. Wait polls for the exit until the
 * time-out and then reads the captures. The destructor kills a child never waited for, joins the
 * reader and removes the scratch folder.
 */
#include "Cli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tx::test {

namespace fs = std::filesystem;

namespace {

// Reads a whole capture file as bytes; Wait and ErrSoFar use it for the stdout and stderr files.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Both paths are fixed below the build tree that TX_BINARY_DIR names at compile time.
fs::path CliPath() { return fs::path(TX_BINARY_DIR) / "src" / "apps" / "cli" / "tabulonix-cli"; }
fs::path DealwrightPath() { return fs::path(TX_BINARY_DIR) / "tools" / "dealwright" / "dealwright"; }

CliProcess::CliProcess(const std::vector<std::string>& args, const CliOptions& options) : timeout_(options.Timeout) {
  // mkdtemp overwrites the six X's in place, so the array must be writable, and the finished name
  // is copied into dir_ afterwards.
  char pattern[] = "/tmp/tx-cli-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  {
    std::ofstream in(dir_ / "stdin", std::ios::binary);
    in << options.Stdin;
  }
  std::vector<std::string> env;
  // The child starts from the test's whole environment, so folders set up by a TestEnv reach it
  // too.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // The match includes the '=', so setting TMP leaves a TMPDIR entry alone; a name not found is
  // appended.
  auto setEnv = [&env](const std::string& name, const std::string& value) {
    for (std::string& e : env)
      if (e.rfind(name + "=", 0) == 0) {
        e = name + "=" + value;
        return;
      }
    env.push_back(name + "=" + value);
  };
  // The converter path is only filled in when the test's environment has none; options.Env,
  // applied next, can still override it.
  if (!std::getenv("TABULONIX_DEALWRIGHT")) setEnv("TABULONIX_DEALWRIGHT", DealwrightPath().string());
  for (const auto& [name, value] : options.Env) setEnv(name, value);

  std::vector<std::string> argv{CliPath().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv, cenv;
  // cargv and cenv point into the strings of argv and env, which must stay alive until posix_spawn
  // returns.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions open these files in the child only; the test's own descriptors 0 to 2 are
  // unchanged.
  posix_spawn_file_actions_addopen(&actions, 0, (dir_ / "stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (options.StderrTerminal) {
    // The controlling side stays with the test, and the other side is opened by name as the
    // child's descriptor 2.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    const std::string slave = ptsname(terminal_);
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    // Raw mode is set on the terminal before the child starts, so line ends arrive as written; if
    // it cannot be set, the run goes ahead anyway.
    if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(fd, TCSANOW, &raw);
    }
    if (fd >= 0) close(fd);
    posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::string cwd = options.WorkDir.string();
  // With no WorkDir, the child inherits the test's current folder.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  int rc = posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  // The reader starts only after a successful spawn, so an earlier throw leaves no thread behind.
  if (terminal_ >= 0) terminalReader_ = std::thread([this] { ReadTerminal(); });
}

void CliProcess::ReadTerminal() {
  // Ends when the program and everything it started have closed the terminal (EIO).
  char buffer[4096];
  for (;;) {
    ssize_t n = read(terminal_, buffer, sizeof buffer);
    if (n <= 0) break;
    // Each chunk is appended under the lock, so ErrSoFar can copy the text while the child is
    // still writing.
    std::lock_guard lock(terminalLock_);
    terminalText_.append(buffer, size_t(n));
  }
}

CliProcess::~CliProcess() {
  // A child that was never waited for is killed and reaped, so it does not outlive the test.
  if (!waited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The reader is joined before its descriptor is closed, so the thread never reads from a closed
  // descriptor.
  if (terminalReader_.joinable()) terminalReader_.join();
  if (terminal_ >= 0) close(terminal_);
  std::error_code ec;
  // Setting TX_KEEP_SERVER_DIRS leaves the scratch folder for inspection.
  if (!std::getenv("TX_KEEP_SERVER_DIRS")) fs::remove_all(dir_, ec);
}

void CliProcess::Signal(int sig) const {
  // After Wait the pid has been reaped and could belong to another process, so no signal is sent.
  if (pid_ > 0 && !waited_) kill(pid_, sig);
}

std::string CliProcess::ErrSoFar() const {
  // In terminal mode there is no stderr file; the text gathered so far is copied under the lock.
  if (terminal_ >= 0) {
    std::lock_guard lock(terminalLock_);
    return terminalText_;
  }
  return ReadAll(dir_ / "stderr");
}

CliResult CliProcess::Wait() {
  // Later calls return the first result without waiting again.
  if (waited_) return result_;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  int status = 0;
  for (;;) {
    // WNOHANG with 10 ms sleeps lets the loop check the deadline. At the time-out the child is
    // killed and reaped, TimedOut is set, and the status then shows the kill.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result_.TimedOut = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waited_ = true;
  // For example, death by SIGKILL (9) gives 137, while a normal exit with code 3 gives 3.
  result_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result_.Out = ReadAll(dir_ / "stdout");
  // The reader is joined before Err is filled, so output still in flight at exit is included.
  if (terminalReader_.joinable()) terminalReader_.join();
  result_.Err = ErrSoFar();
  return result_;
}

// After Wait, the destructor of the local process only joins the reader and removes the scratch
// folder.
CliResult RunCli(const std::vector<std::string>& args, const CliOptions& options) {
  CliProcess process(args, options);
  return process.Wait();
}

}  // namespace tx::test
