/*
 * Decodes the PNG files built into the program, both into an icon bundle made once on first use
 * and into a single bitmap of a requested size. The table of embedded files ends with an entry
 * whose Name is null.
 */
#include "apps/desktop/ProgramIcon.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

#include <cstddef>
#include <cstdint>

namespace tx::wxui {

namespace icons {
struct EmbeddedFile {
  const char* Name;
  const uint8_t* Data;
  size_t Size;
};
extern const EmbeddedFile kEmbeddedFiles[];
}  // namespace icons

namespace {

wxImage Decode(const icons::EmbeddedFile& f) {
  // The PNG handler is added on the first decode only.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream in(f.Data, f.Size);
  return wxImage(in, wxBITMAP_TYPE_PNG);
}

}  // namespace

const wxIconBundle& ProgramIcons() {
  static const wxIconBundle bundle = [] {
    wxIconBundle b;
    for (const icons::EmbeddedFile* f = icons::kEmbeddedFiles; f->Name; ++f) {
      const wxImage image = Decode(*f);
      // Files that fail to decode are left out of the bundle.
      if (!image.IsOk()) continue;
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(image));
      b.AddIcon(icon);
    }
    return b;
  }();
  return bundle;
}

wxBitmap ProgramIconBitmap(int size) {
  // The files go from small to large: the first at least as large, else the largest.
  wxImage image;
  for (const icons::EmbeddedFile* f = icons::kEmbeddedFiles; f->Name; ++f) {
    image = Decode(*f);
    if (image.IsOk() && image.GetWidth() >= size) break;
  }
  // After the loop, image holds the last file tried, so if that one failed the result is an empty
  // bitmap. With files of 16 and 32 pixels, size 24 takes the 32-pixel file scaled down to 24.
  if (!image.IsOk()) return wxBitmap();
  // Rescale always makes a square of size by size.
  if (image.GetWidth() != size) image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

void SetProgramIcon(wxTopLevelWindow* window) {
  if (window && !ProgramIcons().IsEmpty()) window->SetIcons(ProgramIcons());
}

}  // namespace tx::wxui
