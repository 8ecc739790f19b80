/*
 * Renders a hand record set as a PDF with cairo, collecting the bytes in a string through a stream
 * callback. MakeHandRecordPdf picks the paper size and a grid of one or two columns. On each page
 * it draws a header with title and date, the deals, and a page number. Each deal is drawn by
 * DrawDeal in a fixed box of kBoxW by kBoxH units, scaled by one factor into its cell. DrawDeal
 * places the four hands around a compass showing dealer and vulnerability, and adds the
 * double-dummy table and par when asked and present. Suit symbols are filled shapes.
 */
#include "HandPdf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>
#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

#include "DoubleDummy.h"
#include "Failure.h"
#include "Text.h"
#include "Version.h"

namespace dw {
namespace {

// Every diagram is drawn in a box of these units and scaled to its cell.
constexpr double kBoxW = 300, kBoxH = 212;
// Baseline distance between suit lines; a hand's four lines span 3 × 13.5 = 40.5 units from first
// to last baseline.
constexpr double kHandFont = 10.5, kLineStep = 13.5;

struct Rgb {
  double R, G, B;
};
constexpr Rgb kInk{0.10, 0.12, 0.14}, kRed{0.78, 0.16, 0.16}, kGrey{0.45, 0.48, 0.52}, kLight{0.90, 0.91, 0.93},
    kFrame{0.75, 0.78, 0.82};

// Windows has no font aliases; Arial is on every Windows computer.
#ifdef _WIN32
constexpr const char* kFontFamily = "Arial";
#else
constexpr const char* kFontFamily = "sans-serif";
#endif

void SetColor(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.R, c.G, c.B); }

// Font and size stay selected on cr until the next call, so each drawing step sets its own before
// measuring or showing text.
void Font(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double TextWidth(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  // The advance, not the ink extent, is used, so centring and right alignment follow where the pen
  // ends.
  return e.x_advance;
}

void Text(cairo_t* cr, double x, double y, const std::string& s) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

// y is the baseline; only the horizontal position is centred.
void TextCentered(cairo_t* cr, double cx, double y, const std::string& s) { Text(cr, cx - TextWidth(cr, s) / 2, y, s); }

// Each piece is filled on its own: overlapping pieces of opposite direction would cancel.
void Circle(cairo_t* cr, double x, double y, double r) {
  // A new sub-path keeps the arc from being joined by a line to the current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

void Triangle(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Suit symbols as shapes, so the output does not depend on the fonts of the machine.
void SuitSymbol(cairo_t* cr, int suit, double cx, double cy, double size) {
  // After the translate and scale, the shapes below use a unit box centred on (cx, cy): spade and
  // diamond run from y -0.5 to 0.5, so size is about the symbol's full height.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, size, size);
  // Suits 1 and 2, hearts and diamonds, are red; spades and clubs use the ink colour.
  SetColor(cr, suit == 1 || suit == 2 ? kRed : kInk);
  switch (suit) {
    case 0:  // spade
      Circle(cr, -0.24, 0.08, 0.25);
      Circle(cr, 0.24, 0.08, 0.25);
      Triangle(cr, -0.485, 0.0, 0.485, 0.0, 0, -0.5);
      Triangle(cr, 0, 0.05, -0.17, 0.5, 0.17, 0.5);
      break;
    case 1:  // heart
      Circle(cr, -0.24, -0.2, 0.25);
      Circle(cr, 0.24, -0.2, 0.25);
      Triangle(cr, -0.485, -0.12, 0.485, -0.12, 0, 0.48);
      break;
    case 2:  // diamond
      cairo_move_to(cr, 0, -0.5);
      cairo_line_to(cr, 0.38, 0);
      cairo_line_to(cr, 0, 0.5);
      cairo_line_to(cr, -0.38, 0);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    default:  // club
      Circle(cr, 0, -0.25, 0.21);
      Circle(cr, -0.24, 0.07, 0.21);
      Circle(cr, 0.24, 0.07, 0.21);
      Triangle(cr, 0, -0.05, -0.16, 0.5, 0.16, 0.5);
      break;
  }
  cairo_restore(cr);
}

// spaced puts a blank between ranks: "A K 10 4" spaced, "AK104" not.
std::string Ranks(const Hand& hand, int suit, bool spaced) {
  const std::string ranks = SuitText(hand, suit);
  // A void shows an em dash, so the line is never blank.
  if (ranks.empty()) return "\u2014";
  std::string out;
  for (char r : ranks) {
    if (spaced && !out.empty()) out += ' ';
    out += r == 'T' ? std::string("10") : std::string(1, r);
  }
  return out;
}

// Draws four suit lines, symbol first and ranks from x + 12. Ranks wider than maxWidth - 12 are
// first retried without spaces, then shrunk: with room 100 and width 125 the font becomes 10.5 ×
// 100 / 125 = 8.4.
void DrawHand(cairo_t* cr, const Hand& hand, double x, double firstBaseline, double maxWidth) {
  for (int s = 0; s < 4; ++s) {
    const double y = firstBaseline + s * kLineStep;
    SuitSymbol(cr, s, x + 4.5, y - 3.9, 9.5);
    Font(cr, kHandFont);
    std::string text = Ranks(hand, s, true);
    const double room = maxWidth - 12;
    if (TextWidth(cr, text) > room) text = Ranks(hand, s, false);
    const double w = TextWidth(cr, text);
    // The shrunk size lasts only for this suit, because the next suit calls Font again.
    if (w > room) Font(cr, kHandFont * room / w);
    SetColor(cr, kInk);
    Text(cr, x + 12, y, text);
  }
}

void DrawCompass(cairo_t* cr, const Deal& d, bool hcp) {
  // The compass is a 60-unit square at (122, 66), with 11-unit strips along its edges for the
  // seats.
  const double x = 122, y = 66, size = 60, strip = 11;
  const bool ns = d.Vul == Vulnerability::NorthSouth || d.Vul == Vulnerability::Both;
  const bool ew = d.Vul == Vulnerability::EastWest || d.Vul == Vulnerability::Both;
  struct Side {
    double X, Y, W, H;
    bool Vul;
    const char* Letter;
    Seat S;
  } sides[] = {{x, y, size, strip, ns, "N", Seat::North},
               {x, y + size - strip, size, strip, ns, "S", Seat::South},
               {x, y, strip, size, ew, "W", Seat::West},
               {x + size - strip, y, strip, size, ew, "E", Seat::East}};
  SetColor(cr, {1, 1, 1});
  cairo_rectangle(cr, x, y, size, size);
  cairo_fill(cr);
  for (const Side& s : sides) {
    // A vulnerable side's strips are red with white letters, otherwise light grey with ink
    // letters.
    SetColor(cr, s.Vul ? kRed : kLight);
    cairo_rectangle(cr, s.X, s.Y, s.W, s.H);
    cairo_fill(cr);
  }
  for (const Side& s : sides) {
    // Only the dealer's letter is bold.
    Font(cr, 8, s.S == d.Dealer);
    SetColor(cr, s.Vul ? Rgb{1, 1, 1} : kInk);
    TextCentered(cr, s.X + s.W / 2, s.Y + s.H / 2 + 2.9, s.Letter);
  }
  SetColor(cr, kGrey);
  cairo_set_line_width(cr, 0.6);
  cairo_rectangle(cr, x, y, size, size);
  cairo_stroke(cr);
  if (hcp) {
    Font(cr, 8);
    SetColor(cr, kGrey);
    const double cx = x + size / 2, cy = y + size / 2;
    // Hands are indexed by Seat (0 North, 1 East, 2 South, 3 West), and each count sits inside its
    // strip: North top, South bottom, West left, East right.
    TextCentered(cr, cx, y + strip + 9, std::to_string(HighCardPoints(d.Hands[0])));
    TextCentered(cr, cx, y + size - strip - 3, std::to_string(HighCardPoints(d.Hands[2])));
    TextCentered(cr, x + strip + 6, cy + 3, std::to_string(HighCardPoints(d.Hands[3])));
    TextCentered(cr, x + size - strip - 6, cy + 3, std::to_string(HighCardPoints(d.Hands[1])));
  }
}

void DrawDoubleDummy(cairo_t* cr, const std::array<std::array<int, 5>, 4>& dd) {
  // The grid starts at (8, 140): a header row of strains and four seat rows of 12 units, with a
  // 14-unit label column and five 17-unit strain columns.
  const double x = 8, y = 140, labelW = 14, colW = 17, rowH = 12;
  Font(cr, 7.5, true);
  SetColor(cr, kInk);
  TextCentered(cr, x + labelW + colW / 2, y + 9, "NT");
  for (int s = 0; s < 4; ++s) SuitSymbol(cr, s, x + labelW + colW * (s + 1.5), y + 6, 7.5);
  // Rows go North, South, East, West; the table itself is indexed by Seat value.
  const Seat order[] = {Seat::North, Seat::South, Seat::East, Seat::West};
  for (int r = 0; r < 4; ++r) {
    const double ry = y + rowH * (r + 1);
    Font(cr, 7.5, true);
    SetColor(cr, kInk);
    TextCentered(cr, x + labelW / 2, ry + 9, std::string(1, SeatLetter(order[r])));
    Font(cr, 7.5);
    for (int s = 0; s < 5; ++s) {
      const int tricks = dd[size_t(order[r])][size_t(s)];
      // Tricks are shown as the level that makes: 10 tricks show "4", and 6 or fewer show "-".
      TextCentered(cr, x + labelW + colW * (s + 0.5), ry + 9, tricks >= 7 ? std::to_string(tricks - 6) : "-");
    }
  }
  SetColor(cr, kFrame);
  cairo_set_line_width(cr, 0.4);
  // Six horizontal lines bound the five rows, and seven vertical lines bound the label and five
  // strain columns.
  for (int r = 0; r <= 5; ++r) {
    cairo_move_to(cr, x, y + rowH * r);
    cairo_line_to(cr, x + labelW + colW * 5, y + rowH * r);
  }
  for (int c = 0; c <= 6; ++c) {
    const double cx = c == 0 ? x : x + labelW + colW * (c - 1);
    cairo_move_to(cr, cx, y);
    cairo_line_to(cr, cx, y + rowH * 5);
  }
  cairo_stroke(cr);
}

// The par score, then each par contract on a line of its own with its suit drawn as a shape.
void DrawPar(cairo_t* cr, const ParResult& par) {
  // The block starts at x 192 with the score at baseline 160, and each contract goes one 12-unit
  // line lower.
  const double x = 192, lineStep = 12;
  double y = 160;
  SetColor(cr, kInk);
  Font(cr, 8, true);
  Text(cr, x, y, "Par " + ParScoreText(par));
  Font(cr, 8);
  if (par.Contracts.empty()) {
    Text(cr, x, y + lineStep, "Passed out");
    return;
  }
  // At most three contracts fit; when there are more, the third ends with an ellipsis.
  const size_t shown = std::min<size_t>(par.Contracts.size(), 3);
  for (size_t i = 0; i < shown; ++i) {
    const ParContract& c = par.Contracts[i];
    y += lineStep;
    double cx = x;
    SetColor(cr, kInk);
    const std::string level = std::to_string(c.Level);
    Text(cr, cx, y, level);
    cx += TextWidth(cr, level) + 0.5;
    if (c.Denomination == Strain::NoTrump) {
      Text(cr, cx, y, "NT");
      cx += TextWidth(cr, "NT");
    } else {
      // Denomination minus 1 gives the suit index, and the symbol is centred 3.5 units right and
      // 2.9 above the baseline.
      SuitSymbol(cr, int(c.Denomination) - 1, cx + 3.5, y - 2.9, 7);
      cx += 7.5;
    }
    SetColor(cr, kInk);
    // A doubled sacrifice is written with a true minus sign and takes precedence over overtricks.
    std::string rest = c.UnderTricks > 0  ? fmt::format("x\u2212{}", c.UnderTricks)
                       : c.OverTricks > 0 ? fmt::format("+{}", c.OverTricks)
                                          : std::string();
    rest += " " + c.Declarers;
    if (i + 1 == shown && shown < par.Contracts.size()) rest += " \u2026";
    Text(cr, cx, y, rest);
  }
}

void DrawDeal(cairo_t* cr, const Deal& d, const PdfOptions& o) {
  SetColor(cr, kFrame);
  cairo_set_line_width(cr, 0.8);
  // The 0.8-wide stroke centred half a unit in spans 0.1 to 0.9, so the frame stays inside the
  // box.
  cairo_rectangle(cr, 0.5, 0.5, kBoxW - 1, kBoxH - 1);
  cairo_stroke(cr);
  SetColor(cr, kInk);
  Font(cr, 14, true);
  Text(cr, 8, 20, fmt::format("Board {}", d.Board));
  Font(cr, 9.5);
  Text(cr, 8, 34, fmt::format("Dealer: {}", SeatName(d.Dealer)));
  Text(cr, 8, 46, fmt::format("Vul: {}", VulnerabilityName(d.Vul)));
  // North sits at the top and South at the bottom, both at x 122, with West and East on either
  // side. Each width keeps the text inside the box, for West 122 - 8 - 4 = 110 units.
  DrawHand(cr, d.Hands[0], 122, 18, kBoxW - 122 - 6);
  DrawHand(cr, d.Hands[3], 8, 80, 122 - 8 - 4);
  DrawHand(cr, d.Hands[1], 190, 80, kBoxW - 190 - 4);
  DrawHand(cr, d.Hands[2], 122, 146, kBoxW - 122 - 6);
  DrawCompass(cr, d, o.Layout.HighCardPoints);
  if (o.DoubleDummy && d.DoubleDummy) DrawDoubleDummy(cr, *d.DoubleDummy);
  // Each needs both the option and the data, so a deal without a table or par just leaves that
  // space empty.
  if (o.DoubleDummy && d.Par) DrawPar(cr, *d.Par);
}

// "2025.11.05" reads "November 5, 2025"; any other text stays as it is.
std::string ShowDate(const std::string& pbnDate) {
  static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
  int y, m, d;
  char tail;
  // sscanf returns 3 only when nothing follows the day. "2025.11.05 evening" also fills tail and
  // returns 4, so such text is shown unchanged, as are months or days out of range.
  if (std::sscanf(pbnDate.c_str(), "%4d.%2d.%2d%c", &y, &m, &d, &tail) == 3 && m >= 1 && m <= 12 && d >= 1 && d <= 31)
    return fmt::format("{} {}, {}", kMonths[m - 1], d, y);
  return pbnDate;
}

// Each chunk cairo produces is appended to the string passed as closure; it always reports
// success.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string MakeHandRecordPdf(const HandRecordSet& set, const PdfOptions& o) {
  double pageW = 612, pageH = 792;
  // The defaults give Letter; A4 replaces both sizes, and Legal keeps the width and only makes the
  // page longer.
  if (o.Layout.Paper == PaperSize::A4) pageW = 595.276, pageH = 841.89;
  if (o.Layout.Paper == PaperSize::Legal) pageH = 1008;
  std::string bytes;
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_pdf_surface_create_for_stream(&AppendBytes, &bytes, pageW, pageH), &cairo_surface_destroy);
  // The title comes from the layout, else the file's event, else the caller's fallback, else "Hand
  // records".
  const std::string title = !o.Layout.Title.empty()   ? o.Layout.Title
                            : !set.Event.empty()      ? set.Event
                            : o.FallbackTitle.empty() ? std::string("Hand records")
                                                      : o.FallbackTitle;
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  const std::string creator = fmt::format("{} {}", kProductName, kVersion);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> ctx(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* cr = ctx.get();

  // BoardsPerPage is clamped to 1..12. One board uses a single column, anything more two, and rows
  // round up: 5 per page gives 2 columns and 3 rows, leaving one cell empty.
  const int perPage = std::clamp(o.Layout.BoardsPerPage, 1, 12);
  const int cols = perPage == 1 ? 1 : 2;
  const int rows = (perPage + cols - 1) / cols;
  const double margin = 36, gap = 10, top = 66, bottom = pageH - 40;
  const double cellW = (pageW - 2 * margin - gap * (cols - 1)) / cols;
  const double cellH = (bottom - top - gap * (rows - 1)) / rows;
  // One factor keeps the box's shape. For Letter at 4 per page, cellW = (612 - 72 - 10) / 2 = 265
  // and cellH = (752 - 66 - 10) / 2 = 338, so scale = min(0.883, 1.594) = 0.883.
  const double scale = std::min(cellW / kBoxW, cellH / kBoxH);
  // Pages round up: 13 deals at 4 per page give 4 pages, and no deals give none.
  const int pages = int((set.Deals.size() + size_t(perPage) - 1) / size_t(perPage));
  const std::string date = ShowDate(set.Date);

  for (int p = 0; p < pages; ++p) {
    SetColor(cr, kInk);
    Font(cr, 15, true);
    Text(cr, margin, margin + 14, title);
    Font(cr, 10);
    if (!date.empty()) Text(cr, pageW - margin - TextWidth(cr, date), margin + 14, date);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, margin, margin + 22);
    cairo_line_to(cr, pageW - margin, margin + 22);
    cairo_stroke(cr);
    for (int k = 0; k < perPage; ++k) {
      const size_t i = size_t(p) * size_t(perPage) + size_t(k);
      if (i >= set.Deals.size()) break;
      const int r = k / cols, c = k % cols;
      // The box is centred in its cell by half the space the scale leaves over.
      const double cx = margin + c * (cellW + gap) + (cellW - kBoxW * scale) / 2;
      const double cy = top + r * (cellH + gap) + (cellH - kBoxH * scale) / 2;
      // The save and restore undo the translate and scale, so the next cell and the footer are
      // placed in page units.
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, scale, scale);
      DrawDeal(cr, set.Deals[i], o);
      cairo_restore(cr);
    }
    Font(cr, 8);
    SetColor(cr, kGrey);
    TextCentered(cr, pageW / 2, pageH - 22, fmt::format("Page {} of {}", p + 1, pages));
    cairo_show_page(cr);
  }
  // The context is destroyed and the surface finished before the status check, so bytes holds the
  // complete document and errors during drawing show in the surface status.
  ctx.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw Failure(ExitCode::Internal, fmt::format("Cannot draw the hand records: {}.",
                                                  cairo_status_to_string(cairo_surface_status(surface.get()))));
  return bytes;
}

void ReleaseDrawingLibraries() {
  // Frees cairo's and, outside Windows, fontconfig's global data; it is meant for after every
  // surface and context is gone.
  cairo_debug_reset_static_data();
#ifndef _WIN32
  FcFini();
#endif
}

}  // namespace dw
