/*
 * Renders a CPreviewReport in two forms: text lines for the log and an HTML page for the browser
 * view. Both follow one order: the note that nothing changed, the kept folder, a warning when the
 * server could not be listed, then uploads, removals, index pages and questions. Two helpers turn
 * each entry's OnServer state into a label or a suffix shared by both forms. Only the page links
 * an upload to its kept copy, through a file URL.
 */
#include "application/Preview.h"

#include <fmt/format.h>

#include "scorefile/HtmlText.h"

namespace tx {

namespace {

// Yes gives "replace" and No gives "new"; Unknown, the state left when the server could not be
// listed, falls to the neutral "upload".
const char* UploadState(const CPreviewReport::Upload& u) {
  switch (u.Replaces) {
    case CPreviewReport::OnServer::Yes: return "replace";
    case CPreviewReport::OnServer::No: return "new";
    default: return "upload";
  }
}

// Only a removal found absent gets a suffix; Yes and Unknown both add nothing.
const char* RemovalState(const CPreviewReport::Removal& r) {
  switch (r.Exists) {
    case CPreviewReport::OnServer::Yes: return "";
    case CPreviewReport::OnServer::No: return " (not on the server)";
    default: return "";
  }
}

// The kept copy's local path goes through UrlPathEncode before the scheme is put in front.
std::string FileUrl(const std::string& path) { return "file://" + UrlPathEncode(path); }

}  // namespace

std::vector<std::string> CPreviewReport::Lines() const {
  std::vector<std::string> out;
  out.push_back("Preview: nothing was uploaded, removed or recorded.");
  if (!Folder.empty()) out.push_back("Merged pages kept in: " + Folder);
  // The warning is given only when something would be uploaded; with no uploads there is nothing
  // whose replacement is in doubt.
  if (!ServerRead && !Uploads.empty())
    out.push_back("The server's files could not be listed: which files would be replaced is not known.");
  out.push_back(fmt::format("Files that would be uploaded ({}):", Uploads.size()));
  for (const Upload& u : Uploads) {
    // "{:<8}" pads the state to 8 columns, so with the 2-space indent and a space the remote name
    // starts at column 11; the "from" line below is indented 11 spaces to sit under it.
    out.push_back(fmt::format("  {:<8} {}", UploadState(u), u.Remote));
    out.push_back(fmt::format("           from {}", u.Local));
  }
  out.push_back(fmt::format("Remote files that would be removed ({}):", Removals.size()));
  for (const Removal& r : Removals)
    out.push_back(fmt::format("  remove   {}{}{}", r.Remote, r.Folder ? "/ (folder)" : "", RemovalState(r)));
  // Counted in a pass of its own because the heading, with its count, comes before the list.
  size_t pages = 0;
  for (const Upload& u : Uploads) pages += u.IndexPage ? 1 : 0;
  out.push_back(fmt::format("Index pages that would be published ({}):", pages));
  for (const Upload& u : Uploads)
    if (u.IndexPage) out.push_back("  index    " + u.Remote);
  out.push_back(fmt::format("Questions that would be asked ({}):", Questions.size()));
  for (const std::string& q : Questions) out.push_back("  ask      " + q);
  return out;
}

std::string CPreviewReport::Html() const {
  // An upload links only when a copy was kept; the file URL is escaped as an attribute and the
  // remote name as text.
  auto link = [](const Upload& u) {
    return u.Copy.empty() ? HtmlText(u.Remote)
                          : fmt::format("<a href=\"{}\">{}</a>", HtmlAttribute(FileUrl(u.Copy)), HtmlText(u.Remote));
  };
  std::string h =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Preview of Post Games</title>\n"
      "<style>body{font-family:sans-serif}td{padding:2px 8px;vertical-align:top}"
      ".local{color:#555;font-size:90%}</style></head><body>\n"
      "<h1>Preview of Post Games</h1>\n<p>Nothing was uploaded, removed or recorded.";
  if (!Folder.empty()) h += " The merged pages are kept in " + HtmlText(Folder) + ".";
  h += "</p>\n";
  if (!ServerRead && !Uploads.empty())
    h += "<p>The server's files could not be listed: which files would be replaced is not known.</p>\n";
  h += fmt::format("<h2>Files that would be uploaded ({})</h2>\n<table>\n", Uploads.size());
  for (const Upload& u : Uploads)
    h += fmt::format("<tr><td>{}</td><td>{}<div class=\"local\">from {}</div></td></tr>\n", UploadState(u), link(u),
                     HtmlText(u.Local));
  h += fmt::format("</table>\n<h2>Remote files that would be removed ({})</h2>\n<ul>\n", Removals.size());
  for (const Removal& r : Removals)
    h += fmt::format("<li>{}{}{}</li>\n", HtmlText(r.Remote), r.Folder ? "/ (folder)" : "", RemovalState(r));
  // Unlike the heading in Lines, this one carries no count.
  h += "</ul>\n<h2>Index pages that would be published</h2>\n<ul>\n";
  for (const Upload& u : Uploads)
    if (u.IndexPage) h += "<li>" + link(u) + "</li>\n";
  h += fmt::format("</ul>\n<h2>Questions that would be asked ({})</h2>\n<ul>\n", Questions.size());
  for (const std::string& q : Questions) h += "<li>" + HtmlText(q) + "</li>\n";
  h += "</ul>\n</body></html>\n";
  return h;
}

}  // namespace tx
