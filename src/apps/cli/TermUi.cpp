/*
 * Implements the terminal's question interface and status sink. CTermUi prints each question on
 * standard error and takes its answer in one of three ways: a fixed answer from the options, the
 * answer given without a terminal, or a choice that Choose reads through Prompt. Once standard
 * input ends, interactive_ turns false and stays false for the rest of the run. A recursive mutex
 * keeps the questions from overlapping. CTermSink prints status lines, draws a throttled progress
 * bar only on a terminal, and turns the first stop signal into one call of the cancel handler in
 * PumpMessages.
 */
#include "apps/cli/TermUi.h"

#include <fmt/format.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/AsciiText.h"
#include "platform/Signals.h"
#include "platform/Terminal.h"
#include "platform/Utf8Path.h"
#include "status/StatusChannel.h"

namespace tx::term {

namespace {

const char* PostAnywayName(PostAnywayAnswer answer) {
  switch (answer) {
    case PostAnywayAnswer::Yes: return "Yes";
    case PostAnywayAnswer::YesToAll: return "Yes to All";
    case PostAnywayAnswer::No: return "No";
    case PostAnywayAnswer::Cancel: return "Cancel";
  }
  // This is reached only for a value outside the four listed answers.
  return "?";
}

const char* Prefix(MbIcon icon) {
  switch (icon) {
    case MbIcon::Error: return "error: ";
    case MbIcon::Warning: return "warning: ";
    // Any icon other than Error and Warning prints as a note.
    default: return "note: ";
  }
}

// Searching backwards from position 0 can match only at the very start.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string ForTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

CTermUi::CTermUi(TermOptions options)
    : options_(std::move(options)), interactive_(options_.Interactive || StdinIsTerminal()) {}

bool CTermUi::Prompt(const std::string& prompt, std::string& answer) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  // At end of input, the newline ends the unanswered prompt line. The notice appears only on the
  // first end of input, because interactive_ is false afterwards.
  if (!ReadStdinLine(answer)) {
    std::fputc('\n', stderr);
    if (interactive_)
      std::fprintf(stderr, "(end of input: the remaining questions take their answers without a terminal)\n");
    // Asking again would read nothing forever; a loop of questions must be able to end.
    interactive_ = false;
    return false;
  }
  return true;
}

int CTermUi::Choose(const std::string& prompt, const std::vector<std::pair<std::string, int>>& choices,
                    int defaultValue) {
  for (;;) {
    std::string line;
    // An empty line and the end of input both return the default without asking again.
    if (!Prompt(prompt + " ", line) || line.empty()) return defaultValue;
    const std::string lower = AsciiLower(line);
    // An exact word wins first; otherwise a single letter picks the first choice beginning with
    // it, so "a" among yes/all/no/cancel gives all. Words are compared in lower case, so a prefix
    // such as "ye" matches nothing.
    for (const auto& [word, value] : choices)
      if (lower == word) return value;
    for (const auto& [word, value] : choices)
      if (lower.size() == 1 && word[0] == lower[0]) return value;
    std::fprintf(stderr, "Please answer with one of the choices shown.\n");
  }
}

std::optional<MbAnswer> CTermUi::OptionAnswer(const std::string& text) const {
  // Each question is recognised by its text. A set option gives the agreeing answer, and an
  // interactive run returns nothing so the question is asked. Without a terminal the answer is the
  // one that changes nothing: No or Cancel.
  if (StartsWith(text, "Import setup data from previous version?"))
    return options_.Import ? MbAnswer::Yes : (interactive_ ? std::optional<MbAnswer>() : MbAnswer::No);
  if (StartsWith(text, "Convert ") && text.find(" to the current format?") != std::string::npos)
    return options_.Convert ? MbAnswer::Ok : (interactive_ ? std::optional<MbAnswer>() : MbAnswer::Cancel);
  if (StartsWith(text, "Are you sure you want to erase the Upload History?"))
    return options_.EraseHistory ? MbAnswer::Ok : (interactive_ ? std::optional<MbAnswer>() : MbAnswer::Cancel);
  if (StartsWith(text, "The page ") &&
      text.find(" already holds the results of another score file.") != std::string::npos)
    return options_.ReplacePages ? MbAnswer::Yes : (interactive_ ? std::optional<MbAnswer>() : MbAnswer::No);
  // Any unrecognised text has no fixed answer and falls to the box's own default.
  return std::nullopt;
}

MbAnswer CTermUi::EnterAnswer(const std::string& text, MbAnswer boxDefault) const {
  // Enter (or an empty line from a script) must not empty the upload history.
  if (StartsWith(text, "Are you sure you want to erase the Upload History?")) return MbAnswer::Cancel;
  return boxDefault;
}

MbAnswer CTermUi::MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s%s\n", Prefix(icon), ForTerminal(text).c_str());
  const std::vector<MbAnswer> answers = ButtonAnswers(buttons);
  // With one button or none there is nothing to choose: the answer is that button, or Ok.
  if (answers.size() <= 1) return answers.empty() ? MbAnswer::Ok : answers.front();
  const MbAnswer fallback = DefaultAnswer(buttons, defaultButton);
  // An option's answer is used even on a terminal, before any prompt.
  if (std::optional<MbAnswer> fixed = OptionAnswer(text)) {
    std::fprintf(stderr, "(answered %s)\n", AnswerName(*fixed));
    return *fixed;
  }
  if (!interactive_) {
    std::fprintf(stderr, "(answered %s)\n", AnswerName(fallback));
    return fallback;
  }
  const MbAnswer enter = EnterAnswer(text, fallback);
  std::vector<std::pair<std::string, int>> choices;
  std::string prompt;
  for (MbAnswer a : answers) {
    const std::string name = AnswerName(a);
    choices.push_back({AsciiLower(name), int(a)});
    if (!prompt.empty()) prompt += "/";
    // The Enter answer is shown in brackets, for example "Ok/[Cancel]?".
    prompt += a == enter ? "[" + name + "]" : name;
  }
  const MbAnswer chosen = MbAnswer(Choose(prompt + "?", choices, int(enter)));
  // If input ended during Choose, Choose returned the Enter answer. That answer is replaced by the
  // one a run without a terminal would give, which for the upload-history question and the others
  // is the safe No or Cancel.
  if (!interactive_) {
    // The input ended: the answer is the one given without a terminal.
    const MbAnswer fixed = OptionAnswer(text).value_or(fallback);
    std::fprintf(stderr, "(answered %s)\n", AnswerName(fixed));
    return fixed;
  }
  return chosen;
}

std::optional<std::string> CTermUi::AskSaveFileName(const SaveFileQuestion& question) {
  std::lock_guard lock(mutex_);
  if (!interactive_) {
    // Without a terminal the save is skipped, and the note points to --setup.
    std::fprintf(stderr, "note: the setup has no file yet; name one with --setup FILE.tsu\n");
    return std::nullopt;
  }
  std::filesystem::path proposed = PathFromUtf8(question.InitialFolder) / PathFromUtf8(question.ProposedName);
  std::string answer;
  // End of input cancels, like "-".
  if (!Prompt("Save setup as [" + Utf8FromPath(proposed) + "] (empty input: that name, '-' cancels): ", answer))
    return std::nullopt;
  if (answer == "-") return std::nullopt;
  std::filesystem::path chosen = answer.empty() ? proposed : PathFromUtf8(answer);
  // A name without an extension takes the default one: "club" with extension "tsu" becomes
  // "club.tsu".
  if (!chosen.has_extension() && !question.DefaultExtension.empty()) chosen += "." + question.DefaultExtension;
  std::error_code ec;
  // If the existence check fails, the name is treated as new. For an existing file, anything but a
  // yes answer cancels, including empty input and end of input.
  if (std::filesystem::exists(chosen, ec) &&
      Choose(Utf8FromPath(chosen) + " already exists. Replace it? Yes/[No]", {{"yes", 1}, {"no", 0}}, 0) == 0)
    return std::nullopt;
  // The result is absolute, so a relative name is tied to the current directory at the time of
  // asking.
  return Utf8FromPath(std::filesystem::absolute(chosen, ec));
}

FileDialogResult CTermUi::AskOpenFiles(const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  FileDialogResult result;
  // The dialog's filter index is returned unchanged.
  result.FilterIndex = request.FilterIndex;
  std::error_code ec;
  if (!options_.OpenFiles.empty()) {
    // The command line's files answer the first open-file question of the run.
    for (const std::string& f : options_.OpenFiles)
      result.Paths.push_back(Utf8FromPath(std::filesystem::absolute(PathFromUtf8(f), ec)));
    // Clearing the list makes the command line's files answer only the first open-file question;
    // later ones are asked or fail.
    options_.OpenFiles.clear();
    result.Ok = true;
    return result;
  }
  // Without a terminal the result stays not Ok and has no paths.
  if (!interactive_) return result;
  std::fprintf(stderr, "%s\n", request.Title.c_str());
  if (!request.InitialFolder.empty()) std::fprintf(stderr, "(folder: %s)\n", request.InitialFolder.c_str());
  for (;;) {
    std::string line;
    const char* prompt = request.MultiSelect && !result.Paths.empty() ? "Another file (empty input ends): "
                                                                      : "File (empty input cancels): ";
    if (!Prompt(prompt, line) || line.empty()) break;
    std::filesystem::path p = PathFromUtf8(line);
    // A relative name that does not exist from the current directory is looked up under the
    // dialog's folder.
    if (p.is_relative() && !request.InitialFolder.empty() && !std::filesystem::exists(p, ec))
      p = PathFromUtf8(request.InitialFolder) / p;
    // Anything but an existing regular file is rejected and the prompt repeats.
    if (!std::filesystem::is_regular_file(p, ec)) {
      std::fprintf(stderr, "%s: no such file\n", Utf8FromPath(p).c_str());
      continue;
    }
    result.Paths.push_back(Utf8FromPath(std::filesystem::absolute(p, ec)));
    if (!request.MultiSelect) break;
  }
  // The result is Ok only when at least one file was taken; empty input at the first prompt
  // cancels.
  result.Ok = !result.Paths.empty();
  return result;
}

PostAnywayAnswer CTermUi::AskPostAnyway(const std::string& message) {
  std::lock_guard lock(mutex_);
  // The "Press Yes ..." lines name the desktop's buttons; here the answer comes from an option
  // or the prompt below.
  std::string shown = message;
  // Everything from the blank line before "Press Yes" onward is dropped.
  const size_t press = shown.find("\r\n\r\nPress Yes");
  if (press != std::string::npos) shown.erase(press);
  std::fprintf(stderr, "warning: %s\n", ForTerminal(shown).c_str());
  if (options_.PostAnyway) {
    std::fprintf(stderr, "(answered %s: --post-anyway)\n", PostAnywayName(*options_.PostAnyway));
    return *options_.PostAnyway;
  }
  if (!interactive_) {
    std::fprintf(stderr, "(answered No; --post-anyway=yes|all|no|cancel decides)\n");
    return PostAnywayAnswer::No;
  }
  // Single letters pick y yes, a all, n no and c cancel; empty input and end of input give No.
  return PostAnywayAnswer(Choose("Yes/Yes to All (a)/[No]/Cancel?",
                                 {{"yes", int(PostAnywayAnswer::Yes)},
                                  {"all", int(PostAnywayAnswer::YesToAll)},
                                  {"no", int(PostAnywayAnswer::No)},
                                  {"cancel", int(PostAnywayAnswer::Cancel)}},
                                 int(PostAnywayAnswer::No)));
}

bool CTermUi::AskTrust(const std::string& text, const char* option, bool given, bool namedOther) {
  std::lock_guard lock(mutex_);
  // The question's own "WARNING: " (a changed key) would double the terminal's prefix.
  std::string_view shown = text;
  // 9 is the length of "WARNING: ".
  if (shown.starts_with("WARNING: ")) shown.remove_prefix(9);
  std::fprintf(stderr, "warning: %s\n", ForTerminal(std::string(shown)).c_str());
  // An option naming a different fingerprint refuses rather than asks, even on a terminal.
  if (given) {
    if (!namedOther) {
      std::fprintf(stderr, "(answered Yes: %s)\n", option);
      return true;
    }
    std::fprintf(stderr, "(answered No: %s names another fingerprint)\n", option);
    return false;
  }
  if (!interactive_) {
    std::fprintf(stderr, "(answered No; %s=FINGERPRINT accepts it)\n", option);
    return false;
  }
  return Choose("Yes/[No]?", {{"yes", 1}, {"no", 0}}, 0) == 1;
}

bool CTermUi::AskTrustCertificate(const CertificateQuestion& question) {
  // namedOther is true only when a fingerprint was given and it does not match the one shown.
  return AskTrust(
      CertificateQuestionText(question), "--trust-certificate", options_.TrustCertificate,
      !options_.TrustFingerprint.empty() && !SameFingerprint(options_.TrustFingerprint, question.Fingerprint));
}

bool CTermUi::AskTrustHostKey(const HostKeyQuestion& question) {
  return AskTrust(HostKeyQuestionText(question), "--trust-host-key", options_.TrustHostKey,
                  !options_.TrustHostKeyFingerprint.empty() &&
                      !SameHostKeyFingerprint(options_.TrustHostKeyFingerprint, question.Fingerprint));
}

// ---- status sink

CTermSink::CTermSink() : progressTerminal_(StderrIsTerminal()) { WatchStopSignals(true); }

// Clearing the progress line last leaves the cursor at the start of an empty line.
CTermSink::~CTermSink() {
  RestoreStopSignals();
  ClearProgress();
}

bool CTermSink::Interrupted() { return FirstStopSignal() != StopSignal::None; }

int CTermSink::StoppedStatus() {
  switch (FirstStopSignal()) {
    case StopSignal::None: return 0;
    case StopSignal::Interrupt: return 2;
    // Any other signal gives 128 + its number: a hang-up gives 129 and a termination request gives
    // 143, as the usage text lists.
    default: return 128 + int(FirstStopSignal());
  }
}

void CTermSink::ClearProgress() {
  if (!progressShown_) return;
  // CR returns to the first column, and ESC [ K erases to the end of the line.
  std::fputs("\r\033[K", stderr);
  progressShown_ = false;
}

void CTermSink::OnStatusText(StatusCode code, const std::string& text) {
  // Only non-empty texts for the status line are printed; other status codes are ignored.
  if (code != StatusCode::StatusLine || text.empty()) return;
  std::lock_guard lock(mutex_);
  if (cancelDelivered_) {
    // After Ctrl-C the run only winds down: the files it passes over and its summary are no
    // progress. A window's status line ends on "Canceled"; the terminal says it once.
    const bool canceled = text == CStatusChannel::CanceledText;
    // After cancel, "Canceling..." always passes, the canceled text passes once, and every other
    // text is dropped.
    if (canceled ? canceledShown_ : text != "Canceling...") return;
    canceledShown_ = canceledShown_ || canceled;
  }
  // The bar is erased first so that the text does not continue the bar's line.
  ClearProgress();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void CTermSink::OnClosingText(const std::string& text) {
  std::lock_guard lock(mutex_);
  ClearProgress();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void CTermSink::OnProgress(bool show, uint32_t upper, uint32_t pos) {
  // When standard error is not a terminal, no bar is drawn, which keeps redirected output free of
  // carriage returns.
  if (!progressTerminal_) return;
  std::lock_guard lock(mutex_);
  if (!show) {
    ClearProgress();
    return;
  }
  if (pos > upper) pos = upper;
  // Widening to 64 bits keeps pos * 100 from overflowing. For example, 512 of 2048 gives 25%,
  // which is 5 of 20 '#' characters, and an upper bound of 0 shows 0%.
  const unsigned percent = upper ? unsigned(uint64_t(pos) * 100 / upper) : 0;
  std::string bar(percent / 5, '#');
  bar.resize(20, ' ');
  const std::string line = fmt::format("[{}] {:3}%  {} of {}", bar, percent, ProgressBytes(pos), ProgressBytes(upper));
  // Ticks come far faster than anyone reads: the line is redrawn when the percentage moves,
  // and for the bytes alone at most ten times a second.
  const auto now = std::chrono::steady_clock::now();
  // The bar is redrawn when the text changed and either the percentage moved or at least 100 ms
  // have passed.
  if (progressShown_ &&
      (line == progressLine_ || (percent == progressPercent_ && now - progressDrawn_ < std::chrono::milliseconds(100))))
    return;
  progressLine_ = line;
  progressPercent_ = percent;
  progressDrawn_ = now;
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

std::string ProgressBytes(uint64_t bytes) {
  // Kilobytes use integer division, so 1536 bytes shows as "1 KB"; megabytes keep one decimal
  // place.
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{} KB", bytes / 1024);
  return fmt::format("{:.1f} MB", double(bytes) / (1024 * 1024));
}

bool CTermSink::PumpMessages() {
  // Ctrl-C, a termination request and a hang-up all cancel the run; the command then ends by
  // the program's exit step (temporary files removed, logfile trimmed, finished files saved).
  if (Interrupted() && !cancelDelivered_) {
    cancelDelivered_ = true;
    if (FirstStopSignal() != StopSignal::Interrupt)
      std::fprintf(stderr, "%s: ending\n", FirstStopSignal() == StopSignal::HangUp ? "hang-up" : "termination request");
    if (onCancel_) onCancel_();
  }
  return false;
}

void CTermSink::WaitForEvents(int timeoutMs) {
  // The wait is capped at 20 ms whatever timeout is asked, and nothing is dispatched during it.
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 20 ? 20 : timeoutMs));
}

}  // namespace tx::term
