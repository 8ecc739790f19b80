/*
 * Gives the Windows runtime the same time functions as the POSIX version. Formatting goes through
 * FormatTmInCLocale, which expands the strftime conversions itself with English day and month
 * names. An empty or null format, or seconds that do not fit time_t, give an empty string. Unlike
 * the POSIX version, every -1 from mktime counts as failure.
 */
#include "platform/LocalTime.h"

#include <time.h>

#include <chrono>
#include <cstdio>

#include "platform/CLocaleTimeWin.h"

namespace tx {

// Expands a fixed set of conversions. An unknown one is copied as written ("%Q" stays "%Q"), and a
// lone '%' at the end is copied as is. A weekday or month out of range falls back to index 0
// instead of reading past the tables. Composite conversions such as %c and %F format their fixed
// pattern recursively.
std::string FormatTmInCLocale(const std::tm& tm, const char* format) {
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  std::string out;
  if (!format) return out;
  const int wday = tm.tm_wday >= 0 && tm.tm_wday < 7 ? tm.tm_wday : 0;
  const int mon = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
  // Pads to width with zeros or, when fill is ' ', with spaces: num(5, 2) gives "05" and num(5, 2,
  // ' ') gives " 5".
  auto num = [&](int value, int width, char fill = '0') {
    char buf[16];
    std::snprintf(buf, sizeof buf, fill == '0' ? "%0*d" : "%*d", width, value);
    out += buf;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'a': out.append(days[wday], 3); break;
      case 'A': out += days[wday]; break;
      case 'b':
      case 'h': out.append(months[mon], 3); break;
      case 'B': out += months[mon]; break;
      case 'c': out += FormatTmInCLocale(tm, "%a %b %e %H:%M:%S %Y"); break;
      case 'C': num((tm.tm_year + 1900) / 100, 2); break;
      case 'd': num(tm.tm_mday, 2); break;
      case 'D':
      case 'x': out += FormatTmInCLocale(tm, "%m/%d/%y"); break;
      case 'e': num(tm.tm_mday, 2, ' '); break;
      case 'F': out += FormatTmInCLocale(tm, "%Y-%m-%d"); break;
      case 'H': num(tm.tm_hour, 2); break;
      // On the twelve-hour clock, hours 0 and 12 show as 12, and hour 13 shows as 01.
      case 'I': num(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, 2); break;
      case 'j': num(tm.tm_yday + 1, 3); break;
      case 'm': num(tm.tm_mon + 1, 2); break;
      case 'M': num(tm.tm_min, 2); break;
      case 'n': out += '\n'; break;
      case 'p': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
      case 'S': num(tm.tm_sec, 2); break;
      case 't': out += '\t'; break;
      case 'T':
      case 'X': out += FormatTmInCLocale(tm, "%H:%M:%S"); break;
      // ISO weekday: Sunday, which is 0 in tm, becomes 7.
      case 'u': num(wday == 0 ? 7 : wday, 1); break;
      case 'w': num(wday, 1); break;
      case 'y': num((tm.tm_year + 1900) % 100, 2); break;
      // Width 1 means no padding, so year 987 prints as "987".
      case 'Y': num(tm.tm_year + 1900, 1); break;
      case '%': out += '%'; break;
      default: out += '%'; out += *p;
    }
  }
  return out;
}

namespace {

bool ToTimeT(int64_t t, time_t& out) {
  out = time_t(t);
  return int64_t(out) == t;
}

}  // namespace

int64_t Now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string FormatLocalTime(int64_t t, const char* strftimeFormat) {
  time_t tt;
  std::tm tm{};
  if (!strftimeFormat || !*strftimeFormat || !ToTimeT(t, tt) || localtime_s(&tm, &tt) != 0) return {};
  return FormatTmInCLocale(tm, strftimeFormat);
}

std::string FormatUtcTime(int64_t t, const char* strftimeFormat) {
  time_t tt;
  std::tm tm{};
  if (!strftimeFormat || !*strftimeFormat || !ToTimeT(t, tt) || gmtime_s(&tm, &tt) != 0) return {};
  return FormatTmInCLocale(tm, strftimeFormat);
}

LocalTimeParts BreakLocalTime(int64_t t) {
  LocalTimeParts p;
  time_t tt;
  std::tm tm{};
  if (!ToTimeT(t, tt) || localtime_s(&tm, &tt) != 0) return p;
  p.Valid = true;
  p.Year = tm.tm_year + 1900;
  p.Month = tm.tm_mon + 1;
  p.Day = tm.tm_mday;
  p.Hour = tm.tm_hour;
  p.Minute = tm.tm_min;
  p.Second = tm.tm_sec;
  p.DayOfWeek = tm.tm_wday;
  p.DayOfYear = tm.tm_yday + 1;
  p.Dst = tm.tm_isdst > 0;
  return p;
}

bool MakeLocalTime(int year, int month, int day, int hour, int minute, int second, int64_t& out) {
  out = -1;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || year < 1 || year > 9999)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > days[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  // The Microsoft runtime's mktime knows no time before 1970 or after 3000.
  time_t t = std::mktime(&tm);
  if (t == time_t(-1)) return false;
  out = int64_t(t);
  return true;
}

int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  int64_t t;
  return MakeLocalTime(year, month, day, hour, minute, second, t) ? t : -1;
}

void ResetTimeZone() { _tzset(); }

}  // namespace tx
