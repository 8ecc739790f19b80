/*
 * Helpers over the index data and its dates: month keys and page names, finding or adding an entry
 * by file name, and deciding which entries fall inside the indexing window.
 */
#include "site/IndexData.h"

#include <fmt/format.h>

#include "platform/LocalTime.h"
#include "records/Setup.h"

namespace tx {

uint32_t MonthKey(int64_t t) {
  LocalTimeParts parts = BreakLocalTime(t);
  if (!parts.Valid) return 0;
  // E.g. March 2024 gives (3 << 16) | 2024; the year is cut to 16 bits to fit.
  return (uint32_t(parts.Month) << 16) | (uint32_t(parts.Year) & 0xFFFF);
}

CScoreFile* FindIndexEntry(std::vector<CScoreFile>& indexData, std::string_view pageName) {
  std::string_view name = FileNamePart(pageName);
  for (CScoreFile& entry : indexData)
    if (EqualNoCase(FileNamePart(entry.Path), name)) return &entry;
  return nullptr;
}

void RegisterIndexEntry(std::vector<CScoreFile>& indexData, const std::vector<CScoreFile*>& posted,
                        const std::string& outputName) {
  if (posted.empty() || !posted.front()) return;
  CScoreFile* entry = FindIndexEntry(indexData, outputName);
  // A new entry is appended only when no entry has the same file name, letter case ignored.
  if (!entry) entry = &indexData.emplace_back();
  entry->CopyFrom(*posted.front());
  entry->Path = outputName;
}

std::string MakeIndexPageName(std::string_view indexFilename, std::string_view suffix) {
  std::string_view name = FileNamePart(indexFilename);
  size_t dot = name.rfind('.');
  // The dot is searched in the file name part only, so "web.d/index.htm" with "*" gives
  // "web.d/index*.htm", and "index" with no dot gives "index*".
  size_t split = dot == std::string_view::npos ? indexFilename.size() : indexFilename.size() - (name.size() - dot);
  std::string result(indexFilename.substr(0, split));
  result += suffix;
  result += indexFilename.substr(split);
  return result;
}

std::string MakeMonthPageName(std::string_view indexFilename, int year, int month) {
  return MakeIndexPageName(indexFilename, fmt::format("{:04d}{:02d}", year, month));
}

int64_t IndexCutOff(const CSetup& setup, int64_t now) {
  int64_t cutOff = setup.OldestToIndex;
  if (setup.DaysToIndex > 0) {
    // E.g. DaysToIndex 30 gives now minus 2592000 seconds; zero or less leaves OldestToIndex
    // alone.
    int64_t byDays = now - int64_t(setup.DaysToIndex) * 86400;
    if (byDays > cutOff) cutOff = byDays;
  }
  return cutOff;
}

bool IsIndexed(const CScoreFile& entry, int64_t cutOff) {
  LocalTimeParts parts = BreakLocalTime(entry.SessionDate);
  if (!parts.Valid || parts.Year < 1971 || parts.Year > 2999) return false;
  return entry.SessionDate >= cutOff;
}

}  // namespace tx
