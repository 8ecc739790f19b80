// tabulonix: the desktop program.
#include <wx/app.h>

#include "apps/desktop/App.h"

wxIMPLEMENT_APP(tx::wxui::CWxApp);
