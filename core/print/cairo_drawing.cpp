/*
 * Paints finished page descriptions into PDF or PNG bytes held in memory, and measures text with
 * pango for the layout code. Both outputs go through drawPage, and both measuring and drawing
 * build their text in layoutFor, so a line is drawn in the same font and size it was wrapped in.
 * Each library call goes through the table behind api(), so the libraries must have loaded before
 * a page is drawn or measured. Cairo remembers an error in its context or surface, so the status
 * is read once after the drawing and raised after the objects are released.
 */
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "core/errors/runtime_error.h"
#include "core/print/drawing.h"
#include "core/print/pango_cairo_api.h"

namespace pel::print {
namespace {

using detail::PangoCairoApi;

// One face for every text: fontconfig falls back to another font for the scripts it lacks.
constexpr const char* kFace = "DejaVu Sans";

// Dereferences the table unchecked: callers must have seen drawingAvailable() return true first.
const PangoCairoApi& api() { return *detail::pangoCairo(); }

// Cairo calls this repeatedly as output is produced; `closure` is the caller's string, which must
// outlive the surface.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Call it after releasing cairo's objects, as nothing here frees them.
[[noreturn]] void drawingFailed(cairo_status_t status) {
  throw RuntimeError(error_number::kDeviceIoError, std::string("drawing failed: ") + api().cairo_status_to_string(status),
                     EIO);
}

// A layout is a GObject, so it is released by dropping its reference, through the loaded table
// like the other calls.
struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { api().g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The size is absolute, in the units of the page and not in font points, so no screen resolution
// scales it: size 9 is passed as 9 * 1024 = 9216 pango units.
Layout layoutFor(cairo_t* cr, std::string_view text, double size, bool bold) {
  Layout layout(api().pango_cairo_create_layout(cr));
  PangoFontDescription* font = api().pango_font_description_from_string(bold ? "DejaVu Sans Bold" : kFace);
  api().pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  api().pango_layout_set_font_description(layout.get(), font);
  // The layout keeps its own copy of the description, so this one can go at once.
  api().pango_font_description_free(font);
  // The length is passed because a string_view need not end in a zero byte.
  api().pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

// A context to measure with, on a surface of no size.
struct Measurer {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Measurer() {
    surface = api().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr = api().cairo_create(surface);
  }
  ~Measurer() {
    api().cairo_destroy(cr);
    api().cairo_surface_destroy(surface);
  }
  // A copy would destroy the same context and surface a second time.
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;
};

// Paints in layers: white paper, then the boxes, then the texts, so a box never covers a text.
void drawPage(cairo_t* cr, const Page& page) {
  api().cairo_set_source_rgb(cr, 1, 1, 1);
  api().cairo_rectangle(cr, 0, 0, page.width, page.height);
  api().cairo_fill(cr);
  for (const Box& box : page.boxes) {
    // A negative gray means no fill; 0 would be black.
    if (box.fillGray >= 0) {
      api().cairo_set_source_rgb(cr, box.fillGray, box.fillGray, box.fillGray);
      api().cairo_rectangle(cr, box.x, box.y, box.width, box.height);
      api().cairo_fill(cr);
    }
    if (box.strokeWidth > 0) {
      api().cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
      api().cairo_set_line_width(cr, box.strokeWidth);
      api().cairo_rectangle(cr, box.x, box.y, box.width, box.height);
      api().cairo_stroke(cr);
    }
  }
  // The boxes leave their own gray as the current colour, so black is set again for the texts.
  api().cairo_set_source_rgb(cr, 0, 0, 0);
  for (const TextLine& line : page.lines) {
    const Layout layout = layoutFor(cr, line.text, line.size, line.bold);
    // Pango puts the layout's top left corner at the current point, so a line's y is its top and
    // not its baseline.
    api().cairo_move_to(cr, line.x, line.y);
    api().pango_cairo_show_layout(cr, layout.get());
  }
}

}  // namespace

bool drawingAvailable() { return detail::pangoCairo() != nullptr; }
std::string drawingUnavailableReason() { return detail::pangoCairoLoadFailure(); }

TextMeasure pangoMeasure() {
  // Shared by the three functions below, so the context lives as long as any copy of the returned
  // measure.
  auto measurer = std::make_shared<Measurer>();
  TextMeasure measure;
  measure.wrap = [measurer](std::string_view text, double size, bool bold, double width) {
    const Layout layout = layoutFor(measurer->cr, text, size, bold);
    api().pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    // Breaks between words, and inside a word only when it is too long for a line by itself.
    api().pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    std::vector<std::string> lines;
    const int count = api().pango_layout_get_line_count(layout.get());
    for (int i = 0; i < count; ++i) {
      const PangoLayoutLine* line = api().pango_layout_get_line_readonly(layout.get(), i);
      // Pango's start and length count bytes, as substr does. The spaces left at the break are
      // then trimmed.
      std::string piece(text.substr(static_cast<std::size_t>(line->start_index), static_cast<std::size_t>(line->length)));
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      lines.push_back(std::move(piece));
    }
    // Callers turn the number of lines into a height, so the result has at least one line.
    if (lines.empty()) lines.emplace_back();
    return lines;
  };
  measure.lineHeight = [measurer](double size) {
    const Layout layout = layoutFor(measurer->cr, "Ag", size, false);
    int width = 0;
    int height = 0;
    api().pango_layout_get_size(layout.get(), &width, &height);
    return static_cast<double>(height) / PANGO_SCALE;
  };
  // The distance from a line's top, where y is measured, down to its baseline.
  measure.baseline = [measurer](double size) {
    const Layout layout = layoutFor(measurer->cr, "Ag", size, false);
    return static_cast<double>(api().pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
  };
  return measure;
}

std::string pdfOf(const std::vector<Page>& pages) {
  std::string bytes;
  // Cairo wants a size at creation; it is replaced page by page below, and without pages A4 stands
  // in.
  const double width = pages.empty() ? paperWidth(Paper::a4) : pages.front().width;
  const double height = pages.empty() ? paperHeight(Paper::a4) : pages.front().height;
  cairo_surface_t* surface = api().cairo_pdf_surface_create_for_stream(appendTo, &bytes, width, height);
  cairo_t* cr = api().cairo_create(surface);
  for (const Page& page : pages) {
    // Must come before anything is drawn on the page it sizes.
    api().cairo_pdf_surface_set_size(surface, page.width, page.height);
    drawPage(cr, page);
    api().cairo_show_page(cr);
  }
  const cairo_status_t drawn = api().cairo_status(cr);
  api().cairo_destroy(cr);
  // Finishing writes out the rest of the document through appendTo, so `bytes` is complete only
  // after this, and a late error shows only in the surface's status.
  api().cairo_surface_finish(surface);
  const cairo_status_t finished = api().cairo_surface_status(surface);
  api().cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS) drawingFailed(drawn);
  if (finished != CAIRO_STATUS_SUCCESS) drawingFailed(finished);
  return bytes;
}

std::string pngOf(const Page& page, double dotsPerInch) {
  // Page lengths are points, 72 to the inch. At 150 dots the scale is 2.0833, so an A4 page of
  // 841.89 by 595.28 becomes 1754 by 1240 pixels.
  const double scale = dotsPerInch / 72;
  cairo_surface_t* surface = api().cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(page.width * scale)), static_cast<int>(std::lround(page.height * scale)));
  cairo_t* cr = api().cairo_create(surface);
  api().cairo_scale(cr, scale, scale);
  drawPage(cr, page);
  const cairo_status_t drawn = api().cairo_status(cr);
  api().cairo_destroy(cr);
  std::string bytes;
  // After a failed drawing nothing is encoded, and the drawing's own status is carried on to be
  // raised.
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS ? api().cairo_surface_write_to_png_stream(surface, appendTo, &bytes) : drawn;
  api().cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) drawingFailed(written);
  return bytes;
}

}  // namespace pel::print
