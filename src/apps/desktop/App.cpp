/*
 * Runs the wx application. The command line takes one optional parameter, a setup document. OnInit
 * hands that document to a new CShell, and the shell is freed on failure or at exit.
 */
#include "apps/desktop/App.h"

#include <wx/cmdline.h>

#include "apps/desktop/Shell.h"
#include "apps/desktop/WxText.h"
#include "platform/Utf8Path.h"

namespace tx::wxui {

CWxApp::CWxApp() = default;
CWxApp::~CWxApp() = default;

void CWxApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.AddParam("setup document", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CWxApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  // Only the first parameter is kept.
  if (parser.GetParamCount() > 0) setupFile_ = parser.GetParam(0);
  return wxApp::OnCmdLineParsed(parser);
}

bool CWxApp::OnInit() {
  // The base OnInit is where wx parses the command line, so setupFile_ is filled only after this
  // call.
  if (!wxApp::OnInit()) return false;
  SetAppName("Tabulonix");
  SetVendorName("Kestrova");
  shell_ = std::make_unique<CShell>();
  std::optional<std::filesystem::path> file;
  // With no parameter, file stays empty and Start gets no document.
  if (!setupFile_.empty()) file = PathFromUtf8(Utf8(setupFile_));
  if (shell_->Start(file)) return true;
  // The exit step still runs when the start-up ends early.
  shell_.reset();
  return false;
}

int CWxApp::OnExit() {
  // The shell goes before the base class's own exit step.
  shell_.reset();
  return wxApp::OnExit();
}

}  // namespace tx::wxui
