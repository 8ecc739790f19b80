#pragma once
// The user's guide: one HTML file whose <section id="..."> parts are the help topics. The
// desktop shows the file at a section; the terminal prints a section as text.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

inline constexpr const char* kGuideFileName = "guide.html";

// The sections the programs open (each must be a section of the guide).
namespace guide {
inline constexpr const char* SetupComputer = "setup-computer";
inline constexpr const char* SetupWebsite = "setup-website";
inline constexpr const char* SetupFtp = "setup-ftp";
inline constexpr const char* SetupTest = "setup-test";
inline constexpr const char* PostAnyway = "post-anyway";
inline constexpr const char* ConfirmPosting = "confirm-posting";
inline constexpr const char* History = "history";
inline constexpr const char* Wireless = "wireless";
inline constexpr const char* SecureTransfer = "secure-transfer";
inline constexpr const char* Identify = "identify";
inline constexpr const char* All[] = {SetupComputer,  SetupWebsite, SetupFtp, SetupTest,      PostAnyway,
                                      ConfirmPosting, History,      Wireless, SecureTransfer, Identify};
}  // namespace guide

// Where the guide is: installed (share/tabulonix/guide beside the program's bin folder), beside
// the program (guide/), or in the build tree the program was run from. Empty when not found.
std::filesystem::path FindGuide();

struct GuideTopic {
  std::string Id;     // the section's id, e.g. "posting"
  std::string Title;  // its heading
};
std::vector<GuideTopic> GuideTopics(std::string_view html);

// The section as plain text (headings underlined, lists with "-", lines of at most width
// characters except unbreakable words); empty when the guide has no such section.
std::string GuideSectionText(std::string_view html, std::string_view id, size_t width = 78);

}  // namespace tx
