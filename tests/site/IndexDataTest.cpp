/*
 * Tests the helpers behind the index: the month key and the set of changed months, page names
 * derived from the index file name, the cut-off that decides which entries are indexed, and
 * registering entries by file name. Tests that use dates set the time zone to UTC while they run
 * so local dates stay fixed.
 */
#include "site/IndexData.h"

#include <gtest/gtest.h>

#include "IndexTestSupport.h"
#include "TestEnv.h"
#include "platform/LocalTime.h"
#include "records/Setup.h"

using namespace tx;

namespace {
// Sets TZ to UTC and resets the cached zone on entry and exit, so later tests see the zone
// restored.
struct ScopedTz {
  test::ScopedEnv tz{"TZ", std::string("UTC")};
  ScopedTz() { ResetTimeZone(); }
  ~ScopedTz() { ResetTimeZone(); }
};
using test::Local;
}  // namespace

TEST(IndexData, MonthKeyAndChangedMonths) {
  ScopedTz tz;
  CScoreFile r;
  r.SessionDate = Local(2014, 1, 5);
  // The key is compared with a fixed value; after marking, the changed-month set answers yes for
  // January 2014 only.
  EXPECT_EQ(MonthKey(r.SessionDate), 0x107DEu);
  CIndexState state;
  state.MarkMonthChanged(r);
  EXPECT_TRUE(state.IsMonthChanged(2014, 1));
  EXPECT_FALSE(state.IsMonthChanged(2014, 2));
}

TEST(IndexData, PageNames) {
  struct Row {
    const char* index;
    const char* month;
    const char* byMonth;
    const char* pattern;
  } rows[] = {{"results.htm", "results201401.htm", "resultsByMonth.htm", "results*.htm"},
              {"results", "results201401", "resultsByMonth", "results*"},
              {"a.b/results", "a.b/results201401", "a.b/resultsByMonth", "a.b/results*"}};
  // The month or suffix goes before the extension, or at the end when there is none; a dot in a
  // folder name does not count as an extension.
  for (const Row& row : rows) {
    EXPECT_EQ(MakeMonthPageName(row.index, 2014, 1), row.month);
    EXPECT_EQ(MakeIndexPageName(row.index, "ByMonth"), row.byMonth);
    EXPECT_EQ(MakeIndexPageName(row.index, "*"), row.pattern);
  }
}

TEST(IndexData, FilterTakesTheLaterCutOff) {
  ScopedTz tz;
  CSetup setup;
  setup.DaysToIndex = 30;
  setup.OldestToIndex = Local(2013, 6, 1);
  int64_t now = Local(2014, 1, 15, 10);
  // Thirty days back from 15 January 10:00 is 16 December 10:00, which is later than 1 June and so
  // becomes the cut-off. An entry at midnight on 16 December falls before it and is left out.
  // Moving OldestToIndex to 1 January makes that date the cut-off, and a zero date is never
  // indexed.
  int64_t cut = IndexCutOff(setup, now);
  EXPECT_EQ(cut, Local(2013, 12, 16, 10));
  CScoreFile e;
  e.SessionDate = Local(2013, 12, 17);
  EXPECT_TRUE(IsIndexed(e, cut));
  e.SessionDate = Local(2013, 12, 16);
  EXPECT_FALSE(IsIndexed(e, cut));
  setup.OldestToIndex = Local(2014, 1, 1);
  EXPECT_EQ(IndexCutOff(setup, now), Local(2014, 1, 1));
  e.SessionDate = 0;
  EXPECT_FALSE(IsIndexed(e, 0));
}

TEST(IndexData, RegisterOverwritesEntryOfSameFileName) {
  std::vector<CScoreFile> index;
  CScoreFile first, second;
  first.Event = "Pairs";
  second.Event = "Swiss";
  std::vector<CScoreFile*> posted{&first};
  // With nothing posted, no entry is added. A later entry whose file name matches ignoring case,
  // though in another folder, replaces the first and takes the new path, and lookup also matches
  // by file name alone.
  RegisterIndexEntry(index, {}, "2014\\01\\a.htm");
  EXPECT_TRUE(index.empty());
  RegisterIndexEntry(index, posted, "2014\\01\\a.htm");
  posted = {&second};
  RegisterIndexEntry(index, posted, "2015\\02\\A.HTM");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].Event, "Swiss");
  EXPECT_EQ(index[0].Path, "2015\\02\\A.HTM");
  EXPECT_EQ(FindIndexEntry(index, "x/a.htm"), &index[0]);
}
