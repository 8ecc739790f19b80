#pragma once
// A front end for tests: records every question and answers as scripted.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "status/Ui.h"

namespace tx {

// Records every question and answers from a queue, then with the box's default button
// (or a fixed answer, when set). Thread-safe.
class CRecordingUi : public IUi {
 public:
  struct Box {
    std::string Text;
    MbIcon Icon = MbIcon::None;
    MbButtons Buttons = MbButtons::Ok;
    int DefaultButton = 0;
    MbAnswer Answer = MbAnswer::None;
  };

  MbAnswer MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) override;

  // Answers for the next boxes, in order.
  void QueueAnswer(MbAnswer answer);
  // Answer once the queue is empty; None (the default) means the box's default button.
  void SetDefaultAnswer(MbAnswer answer);

  std::vector<Box> Boxes() const;
  size_t BoxCount() const;
  // The last box; a default Box when none was shown.
  Box LastBox() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<MbAnswer> queue_;
  MbAnswer fixed_ = MbAnswer::None;
  std::vector<Box> boxes_;

  // ---- setup documents
 public:
  // Answers for the next save-file questions (nothing = Cancel); Cancel once the queue is empty.
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override {
    std::lock_guard lock(saveMutex_);
    saveQuestions_.push_back(question);
    if (saveAnswers_.empty()) return std::nullopt;
    auto answer = saveAnswers_.front();
    saveAnswers_.pop_front();
    return answer;
  }
  void QueueSaveFileAnswer(std::optional<std::string> path) {
    std::lock_guard lock(saveMutex_);
    saveAnswers_.push_back(std::move(path));
  }
  std::vector<SaveFileQuestion> SaveFileQuestions() const {
    std::lock_guard lock(saveMutex_);
    return saveQuestions_;
  }

 private:
  mutable std::mutex saveMutex_;
  std::deque<std::optional<std::string>> saveAnswers_;
  std::vector<SaveFileQuestion> saveQuestions_;

 public:
  // ---- score: scripted answers; without a hook the default answer of IUi is given.
  std::function<FileDialogResult(const FileDialogRequest&)> OnAskOpenFiles;
  std::function<PostAnywayAnswer(const std::string&)> OnAskPostAnyway;
  std::function<IdentifyAnswer(CIdentifyValues&)> OnIdentifyScoreFile;
  std::function<WirelessAnswer(CWirelessDialogModel&)> OnWirelessDatabase;

  FileDialogResult AskOpenFiles(const FileDialogRequest& request) override {
    return OnAskOpenFiles ? OnAskOpenFiles(request) : IUi::AskOpenFiles(request);
  }
  PostAnywayAnswer AskPostAnyway(const std::string& message) override {
    return OnAskPostAnyway ? OnAskPostAnyway(message) : IUi::AskPostAnyway(message);
  }
  IdentifyAnswer IdentifyScoreFile(CIdentifyValues& values) override {
    return OnIdentifyScoreFile ? OnIdentifyScoreFile(values) : IUi::IdentifyScoreFile(values);
  }
  WirelessAnswer WirelessDatabase(CWirelessDialogModel& model) override {
    return OnWirelessDatabase ? OnWirelessDatabase(model) : IUi::WirelessDatabase(model);
  }

  // ---- history: scripted Confirm Posting; without a hook the default answer of IUi.
 public:
  std::function<ConfirmAnswer(CConfirmModel&)> OnConfirmPosting;
  ConfirmAnswer ConfirmPosting(CConfirmModel& model) override {
    return OnConfirmPosting ? OnConfirmPosting(model) : IUi::ConfirmPosting(model);
  }

  // ---- transfer: scripted certificate answers; every question is kept.
 public:
  std::function<bool(const CertificateQuestion&)> OnAskTrustCertificate;
  bool AskTrustCertificate(const CertificateQuestion& question) override {
    {
      std::lock_guard lock(certMutex_);
      certQuestions_.push_back(question);
    }
    return OnAskTrustCertificate ? OnAskTrustCertificate(question) : IUi::AskTrustCertificate(question);
  }
  std::vector<CertificateQuestion> CertificateQuestions() const {
    std::lock_guard lock(certMutex_);
    return certQuestions_;
  }
  std::function<bool(const HostKeyQuestion&)> OnAskTrustHostKey;
  bool AskTrustHostKey(const HostKeyQuestion& question) override {
    {
      std::lock_guard lock(certMutex_);
      hostKeyQuestions_.push_back(question);
    }
    return OnAskTrustHostKey ? OnAskTrustHostKey(question) : IUi::AskTrustHostKey(question);
  }
  std::vector<HostKeyQuestion> HostKeyQuestions() const {
    std::lock_guard lock(certMutex_);
    return hostKeyQuestions_;
  }

 private:
  mutable std::mutex certMutex_;
  std::vector<CertificateQuestion> certQuestions_;
  std::vector<HostKeyQuestion> hostKeyQuestions_;
};

}  // namespace tx
