#pragma once
// The wx application: builds the services, the main window and the program's application
// object, runs the start-up steps and the exit step.
#include <wx/app.h>

#include <memory>

namespace tx::wxui {

class CShell;

class CWxApp : public wxApp {
 public:
  CWxApp();
  ~CWxApp() override;
  bool OnInit() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

 private:
  std::unique_ptr<CShell> shell_;
  wxString setupFile_;
};

}  // namespace tx::wxui
