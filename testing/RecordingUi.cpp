/*
 * Answers each message box from the queued answers first, then from the fixed answer, then from
 * DefaultAnswer for the box's buttons. Every question is recorded together with the answer given,
 * all under one mutex.
 */
#include "testing/RecordingUi.h"

namespace tx {

MbAnswer CRecordingUi::MessageBox(const std::string& text, MbIcon icon, MbButtons buttons, int defaultButton) {
  std::lock_guard lock(mutex_);
  MbAnswer answer;
  if (!queue_.empty()) {
    answer = queue_.front();
    queue_.pop_front();
  } else if (fixed_ != MbAnswer::None) {
    answer = fixed_;
  } else {
    answer = DefaultAnswer(buttons, defaultButton);
  }
  boxes_.push_back({text, icon, buttons, defaultButton, answer});
  return answer;
}

void CRecordingUi::QueueAnswer(MbAnswer answer) {
  std::lock_guard lock(mutex_);
  queue_.push_back(answer);
}

void CRecordingUi::SetDefaultAnswer(MbAnswer answer) {
  std::lock_guard lock(mutex_);
  fixed_ = answer;
}

std::vector<CRecordingUi::Box> CRecordingUi::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

size_t CRecordingUi::BoxCount() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}

CRecordingUi::Box CRecordingUi::LastBox() const {
  std::lock_guard lock(mutex_);
  return boxes_.empty() ? Box{} : boxes_.back();
}

void CRecordingUi::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  queue_.clear();
  // Clear also drops the queued and fixed answers, so the next box falls back to DefaultAnswer.
  fixed_ = MbAnswer::None;
}

}  // namespace tx
