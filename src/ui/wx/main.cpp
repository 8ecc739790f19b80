// tabulonix: the desktop program.
#include <wx/app.h>

#include "ui/wx/App.h"

wxIMPLEMENT_APP(tx::wxui::CWxApp);
