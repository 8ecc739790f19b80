/*
 * Holds the record-keeping side of CScoreFile: copies, ordering, archive storage, names derived
 * from the posted page, whole-file reads and closing. Data and the open File belong to one record
 * and are never copied or stored, so every copy or load clears DataLoaded. GetData then reads the
 * contents again through that record's own File. Buffers keeps each buffer from ReadWholeFile
 * alive, so returned pointers stay valid until destruction.
 */
#include "records/ScoreFile.h"

#include <algorithm>
#include <stdexcept>

#include "platform/CivilTime.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "store/Archive.h"
#include "store/ArchiveStream.h"

namespace tx {

// The index order matches GetSessionIndex, so these arrays are indexed by a session index
// directly.
const char* const SessionTimeNames[4] = {"Morning", "Afternoon", "Evening", "Late"};
const char* const SessionTimeShortNames[4] = {"Morn", "Aft", "Eve", "Late"};
const char* const WeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

namespace {

// Both separators count; for "a/b\c.txt" the name starts at index 4.
size_t FileNameStart(std::string_view path) {
  size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// Position of the extension's "." in path, or npos when its file name has none.
size_t ExtensionStart(std::string_view path) {
  size_t dot = path.rfind('.');
  // A dot before the file name belongs to a folder, as in "dir.v2\page", which gives npos.
  if (dot == std::string_view::npos || dot < FileNameStart(path)) return std::string_view::npos;
  return dot;
}

std::string FormatOrThrow(int64_t t, const char* format) {
  std::string text = CivilFormat(t, format);
  // CivilFormat gives empty text when the time cannot be shown in local time.
  if (text.empty()) throw CInvalidArgException();
  return text;
}

}  // namespace

CScoreFile::CScoreFile() = default;

// Exceptions are swallowed because a destructor must not throw.
CScoreFile::~CScoreFile() {
  try {
    Close(true);
  } catch (...) {
    // Nothing left to tell: the record goes away with its file.
  }
  while (!Buffers.empty()) Buffers.pop_back();
}

CScoreFile::CScoreFile(const CScoreFile& other) { CopyFrom(other); }

CScoreFile& CScoreFile::operator=(const CScoreFile& other) {
  CopyFrom(other);
  return *this;
}

CScoreFile::CScoreFile(CScoreFile&&) noexcept = default;
CScoreFile& CScoreFile::operator=(CScoreFile&&) noexcept = default;

void CScoreFile::TakeIdentificationFrom(const CScoreFile& posted) {
  // A posted record without a SessionDate contributes nothing, not even its non-empty text fields.
  if (posted.SessionDate == 0) return;
  SessionDate = posted.SessionDate;
  if (!posted.DateText.empty()) DateText = posted.DateText;
  if (!posted.Event.empty()) Event = posted.Event;
  if (!posted.Session.empty()) Session = posted.Session;
  if (!posted.Limits.empty()) Limits = posted.Limits;
  if (!posted.Section.empty()) Section = posted.Section;
}

void CScoreFile::CopyFrom(const CScoreFile& other) {
  if (this == &other) {
    Flags &= ~DataLoaded;
    return;
  }
  Path = other.Path;
  HandRecordPath = other.HandRecordPath;
  Size = other.Size;
  Modified = other.Modified;
  WebPageName = other.WebPageName;
  InsertNumber = other.InsertNumber;
  Posted = other.Posted;
  SessionDate = other.SessionDate;
  Hash = other.Hash;
  // Data is not copied, so the copy must not claim loaded contents.
  Flags = other.Flags & ~DataLoaded;
  Event = other.Event;
  Session = other.Session;
  Section = other.Section;
  DateText = other.DateText;
  Limits = other.Limits;
}

int CScoreFile::Compare(const CScoreFile& other) const {
  // Same date: the session indexes decide, so Morning (0) against Evening (2) gives -2, and an
  // unknown session (-1) sorts first.
  if (SessionDate < other.SessionDate) return -1;
  if (SessionDate > other.SessionDate) return 1;
  return GetSessionIndex() - other.GetSessionIndex();
}

void CScoreFile::Serialize(CArchive& ar) {
  // The store order must match the load order below field for field; storing always writes the
  // layout with Flags and HandRecordPath.
  if (ar.IsStoring()) {
    ar.WriteText(Path);
    ar.WriteU32(Flags);
    ar.WriteText(HandRecordPath);
    ar.WriteU64(Size);
    ar.WriteTime(Modified);
    ar.WriteText(WebPageName);
    ar.WriteU32(InsertNumber);
    ar.WriteTime(Posted);
    Hash.Serialize(ar);
    ar.WriteText(Event);
    ar.WriteText(Session);
    ar.WriteText(Section);
    ar.WriteText(DateText);
    ar.WriteText(Limits);
    return;
  }
  Path = ar.ReadText();
  if (ar.RecordVersion() >= 1) {
    Flags = ar.ReadU32();
    HandRecordPath = ar.ReadText();
  } else {
    // Records of version 0 start with LocalFile and Selected set.
    Flags = InitialFlags;
    HandRecordPath.clear();
  }
  Size = ar.ReadU64();
  Modified = ar.ReadTime();
  WebPageName = ar.ReadText();
  InsertNumber = ar.ReadU32();
  Posted = ar.ReadTime();
  Hash.Serialize(ar);
  Event = ar.ReadText();
  Session = ar.ReadText();
  Section = ar.ReadText();
  DateText = ar.ReadText();
  Limits = ar.ReadText();
  // SessionDate is not stored; it is rebuilt from DateText and reset first because ParseDate
  // leaves it untouched on failure.
  SessionDate = 0;
  ParseDate();
  Flags &= ~DataLoaded;
}

std::string CScoreFile::GetFileName() const { return Path.substr(FileNameStart(Path)); }

std::string CScoreFile::GetModifiedText() const { return FormatOrThrow(Modified, "%c"); }

std::string CScoreFile::GetPostedText() const { return Posted == 0 ? std::string() : FormatOrThrow(Posted, "%c"); }

void CScoreFile::GetWebPageName(std::string& name, uint32_t* insert) const {
  name = WebPageName;
  if (insert) *insert = InsertNumber;
}

void CScoreFile::SetPosted(std::string_view name, uint32_t insert) {
  WebPageName = std::string(name);
  InsertNumber = insert;
  Posted = CivilNow();
}

std::string CScoreFile::GetRelatedName(std::string_view extension) const {
  // "140105.htm" with ".pdf" gives "140105.pdf"; "page" gives "page.pdf".
  size_t dot = ExtensionStart(WebPageName);
  std::string name = dot == std::string::npos ? WebPageName : WebPageName.substr(0, dot);
  name += extension;
  return name;
}

std::string CScoreFile::GetHandRecordUploadName() const {
  size_t dot = ExtensionStart(HandRecordPath);
  std::string ext = dot == std::string::npos ? std::string() : HandRecordPath.substr(dot);
  // Only ASCII letters are lowered; "HANDS.PBN" gives ".pbn".
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  return GetRelatedName(ext);
}

int32_t CScoreFile::ReadWholeFile(const std::string& path, const uint8_t*& data, uint64_t& size) {
  constexpr int32_t Failed = int32_t(0x80004005);  // E_FAIL
  data = nullptr;
  size = 0;
  if (path.empty()) return 2;
  // A system code goes into the Win32 facility, so code 5 gives 0x80070005; code 0 gives E_FAIL.
  auto toResult = [](uint32_t code) { return code ? int32_t(0x80070000u | (code & 0xFFFF)) : Failed; };
  try {
    CFileStream file(PathFromUtf8(path), CFileStream::Mode::Read);
    auto buffer = std::make_unique<std::vector<uint8_t>>();
    uint64_t length = file.Remaining();
    // With a known length the buffer is trimmed to what was actually read; otherwise 64 KiB pieces
    // are appended until a read returns 0.
    if (length != CFileStream::UnknownSize) {
      buffer->resize(size_t(length));
      buffer->resize(file.Read(buffer->data(), buffer->size()));
    } else {
      uint8_t piece[65536];
      while (size_t n = file.Read(piece, sizeof piece)) buffer->insert(buffer->end(), piece, piece + n);
    }
    size = buffer->size();
    // The pointer stays valid because the vector lives on the heap behind its unique_ptr; growing
    // Buffers moves only the pointers.
    data = buffer->data();
    Buffers.push_back(std::move(buffer));
    return 0;
  } catch (const CFileException& e) {
    data = nullptr;
    size = 0;
    return toResult(e.OsError());
  } catch (const std::bad_alloc&) {
    return toResult(err::NotEnoughMemory);
  } catch (const std::length_error&) {
    return toResult(err::NotEnoughMemory);
  }
}

void CScoreFile::Close(bool freeData) {
  if (File) {
    // File is emptied before Close runs, so it is null even when Close throws.
    std::unique_ptr<CScoreFileStream> file = std::move(File);
    file->Close();
  }
  if (freeData) {
    // shrink_to_fit releases the memory, not just the length.
    Data.clear();
    Data.shrink_to_fit();
    Flags &= ~DataLoaded;
  }
}

}  // namespace tx
