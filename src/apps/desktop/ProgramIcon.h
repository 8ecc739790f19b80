#pragma once
// The program's icon (built into the program) at the sizes a window manager, a task bar and
// the About box ask for.
#include <wx/iconbndl.h>

class wxTopLevelWindow;

namespace tx::wxui {

const wxIconBundle& ProgramIcons();
// The icon of the given size in pixels (the nearest one there is, scaled).
wxBitmap ProgramIconBitmap(int size);
// Gives the window the program's icon.
void SetProgramIcon(wxTopLevelWindow* window);

}  // namespace tx::wxui
