#pragma once
// The setup fields the user edits, one row each, in the order of the sheet: the name `setup
// set` takes, the kind of value, where it lives in the record and the logfile line of a change.
// The Setup model's get/set by name, its OK step's logging and `setup show` all read this
// table, so a new field is one row here (plus its control on the desktop sheet). The stored
// layout is not described here: the serializer keeps it explicitly.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/Setup.h"

namespace tx {

enum class SetupFieldKind { Text, Time, Number, Flag };
enum class SetupPage { Computer, Website, Ftp };

struct SetupField {
  const char* Name;  // as `setup set` and `setup show` spell it
  SetupFieldKind Kind;
  SetupPage Page;
  // printf format of the logfile line of a change: old value, then new (%s for text and times,
  // %d for numbers and flags).
  const char* LogLine;
  std::string CSetup::*Text = nullptr;
  int64_t CSetup::*Time = nullptr;
  const char* TimeLogFormat = nullptr;  // how the logfile line shows the time
  uint32_t CSetup::*Number = nullptr;
  uint32_t Min = 0, Max = 0;
  uint32_t Mask = 0;     // the flag's bit in SetupFlags
  bool Inverse = false;  // the field is on when the bit is clear

  // The field's name as Setup labels it, e.g. "Days To Index".
  std::string Label() const;
  // The field's value in setup as `setup set` reads it ("1"/"0" for flags, "0" for no time).
  std::string Get(const CSetup& setup) const;
  // Parses value into setup; false with the message for the user when it is not valid.
  bool Set(CSetup& setup, const std::string& value, std::string& error) const;
  // A flag row's state in setup.
  bool FlagOn(const CSetup& setup) const { return ((setup.SetupFlags & Mask) != 0) != Inverse; }
  bool Equal(const CSetup& a, const CSetup& b) const;
  // Takes the field's value from `from` into `to` (flags: only this flag's bit).
  void Copy(CSetup& to, const CSetup& from) const;
};

// Why url cannot be the Website URL (empty when it can): an address other than http(s).
std::string WebsiteUrlProblem(const std::string& url);

// Every row, in the order of the sheet and of the logfile lines.
std::span<const SetupField> SetupFields();
// The row named name; null when there is none.
const SetupField* FindSetupField(const std::string& name);

}  // namespace tx
