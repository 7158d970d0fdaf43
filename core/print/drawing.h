#pragma once

#include <string>
#include <vector>

#include "core/print/printed_page.h"

// The pages drawn: through cairo and pango into PDF and PNG, and as SVG written directly (so
// that its texts are text, to be searched and read aloud, where cairo's SVG would write
// outlines).
namespace pel::print {

// Whether cairo and pango can be loaded (they are loaded on the first call), and in the
// loader's words why not.
bool drawingAvailable();
std::string drawingUnavailableReason();

// Pango's measure of text in the fonts the pages are drawn with. Needs the libraries loaded.
TextMeasure pangoMeasure();

// Every page into one PDF document, fonts embedded; what cairo says went wrong raises
// RuntimeError.
std::string pdfOf(const std::vector<Page>& pages);
// One page as a PNG image of `dotsPerInch`.
std::string pngOf(const Page& page, double dotsPerInch);
// One page as an SVG document, its texts as text elements.
std::string svgOf(const Page& page, const TextMeasure& measure);

// The resolution of PNG pages.
inline constexpr double kPngDotsPerInch = 150;

}  // namespace pel::print
