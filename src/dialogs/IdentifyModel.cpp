/*
 * Holds the rules behind the Identify Score File dialog over a referenced CIdentifyValues.
 * Validate returns the first failing check together with the control to focus. ContentsText and
 * FetchAddress give View File either the bytes the dialog holds or an address to load them from.
 */
#include "dialogs/IdentifyModel.h"

#include <cerrno>
#include <cstdlib>

#include "platform/AsciiText.h"
#include "platform/Encoding.h"

namespace tx {

bool CIdentifyModel::IsValidLimit(std::string_view limit) {
  // Only the text before the first '/' is checked: "500/300" tests "500", and with no '/' the
  // whole string is used.
  std::string_view head = limit.substr(0, limit.find('/'));
  if (EqualNoCase(head, "n") || EqualNoCase(head, "none") || EqualNoCase(head, "nlm")) return true;
  // The whole part must read as one decimal number (leading blanks and a sign allowed).
  size_t i = 0;
  while (i < head.size() && IsAsciiSpace(head[i])) ++i;
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) ++i;
  size_t digits = i;
  bool nonZero = false;
  while (i < head.size() && head[i] >= '0' && head[i] <= '9') nonZero |= head[i++] != '0';
  // Needs at least one digit, nothing after the digits, and a non-zero digit, so "", "0", "000"
  // and "12 " all fail.
  return i > digits && i == head.size() && nonZero;
}

std::optional<CIdentifyModel::Failure> CIdentifyModel::Validate() const {
  bool blank = true;
  for (char c : values_.Event) blank &= IsAsciiSpace(c);
  if (blank) return Failure{EventControl, "Enter a title for the event being posted,\r\nfor example, \"Open Pairs\""};
  // Indexes 0..3 match the four SessionTimeItems.
  if (values_.SessionIndex < 0 || values_.SessionIndex > 3)
    return Failure{SessionTimeControl, "Select the session time: Morning, Afternoon, Evening or Late"};
  if (!IsValidLimit(values_.Limit))
    return Failure{LimitControl,
                   "Enter upper masterpoint limit (for top stratum only):\r\n\"n\" or \"none\" for no "
                   "limit\r\n\"nlm\" for non-life-master\r\nor numeric number of masterpoints"};
  return std::nullopt;
}

std::optional<std::string> CIdentifyModel::ContentsText() const {
  if (!values_.Contents || values_.Contents->empty()) return std::nullopt;
  std::string_view bytes(reinterpret_cast<const char*>(values_.Contents->data()), values_.Contents->size());
  // Cut at the first zero byte. Empty or absent contents give nothing, so the caller falls back to
  // FetchAddress.
  return SanitizeUtf8(bytes.substr(0, bytes.find('\0')));
}

std::string CIdentifyModel::FetchAddress(const std::string& websiteUrl,
                                         const std::string& websiteScoreFileDirectory) const {
  if (values_.Local) return "file://" + values_.FileName;
  // Joined with no separator added, so any '/' must already be in the parts.
  return websiteUrl + websiteScoreFileDirectory + values_.FileName;
}

}  // namespace tx
