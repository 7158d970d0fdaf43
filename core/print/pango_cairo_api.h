#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

// The cairo and pango functions printing calls, loaded from the shared libraries at the first
// print. Linking the programs against them would load pango, cairo, glib, fontconfig,
// freetype and harfbuzz at every start, for the one mode that draws.
namespace pel::print::detail {

#define PEL_CAIRO_FUNCTIONS(X)         \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_size)        \
  X(cairo_image_surface_create)        \
  X(cairo_surface_write_to_png_stream) \
  X(cairo_surface_finish)              \
  X(cairo_surface_status)              \
  X(cairo_surface_destroy)             \
  X(cairo_create)                      \
  X(cairo_destroy)                     \
  X(cairo_status)                      \
  X(cairo_status_to_string)            \
  X(cairo_show_page)                   \
  X(cairo_scale)                       \
  X(cairo_save)                        \
  X(cairo_restore)                     \
  X(cairo_set_source_rgb)              \
  X(cairo_set_line_width)              \
  X(cairo_rectangle)                   \
  X(cairo_fill)                        \
  X(cairo_stroke)                      \
  X(cairo_paint)                       \
  X(cairo_move_to)

#define PEL_PANGO_FUNCTIONS(X)            \
  X(pango_cairo_create_layout)            \
  X(pango_cairo_show_layout)              \
  X(pango_cairo_update_layout)            \
  X(pango_layout_set_text)                \
  X(pango_layout_set_font_description)    \
  X(pango_layout_set_width)               \
  X(pango_layout_set_wrap)                \
  X(pango_layout_get_size)                \
  X(pango_layout_get_line_count)          \
  X(pango_layout_get_line_readonly)       \
  X(pango_layout_get_baseline)            \
  X(pango_font_description_from_string)   \
  X(pango_font_description_set_absolute_size) \
  X(pango_font_description_free)          \
  X(g_object_unref)

struct PangoCairoApi {
#define PEL_PRINT_POINTER(name) decltype(&::name) name = nullptr;
  PEL_CAIRO_FUNCTIONS(PEL_PRINT_POINTER)
  PEL_PANGO_FUNCTIONS(PEL_PRINT_POINTER)
#undef PEL_PRINT_POINTER
};

// The loaded libraries, or nullptr when they cannot be loaded (not installed, a function
// missing); loaded on the first call.
const PangoCairoApi* pangoCairo();
// Why pangoCairo() gave nullptr, in the loader's words; empty when it loaded.
const std::string& pangoCairoLoadFailure();

}  // namespace pel::print::detail
