/*
 * Turns a laid-out page into one SVG document held in a string. A white sheet comes first, then
 * the boxes in their order, then the text, since SVG paints later elements over earlier ones.
 * Positions stay in points; only a text line's top is turned into its baseline, by the measure.
 */
#include <cstdio>
#include <string>

#include "core/print/drawing.h"

namespace pel::print {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none is mistaken for these four.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::string svgOf(const Page& page, const TextMeasure& measure) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The viewBox repeats the size in points, so one unit inside the drawing is one point.
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(page.width) + "pt\" height=\"" +
         number(page.height) + "pt\" viewBox=\"0 0 " + number(page.width) + " " + number(page.height) + "\">\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + number(page.width) + "\" height=\"" + number(page.height) +
         "\" fill=\"#ffffff\"/>\n";
  for (const Box& box : page.boxes) {
    svg += "<rect x=\"" + number(box.x) + "\" y=\"" + number(box.y) + "\" width=\"" + number(box.width) +
           "\" height=\"" + number(box.height) + "\"";
    // Rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128, written #808080.
    if (box.fillGray >= 0) {
      // NOLINTNEXTLINE(bugprone-incorrect-roundings): the gray is never negative here
      const int gray = static_cast<int>(box.fillGray * 255 + 0.5);
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", gray, gray, gray);
      svg += std::string(" fill=\"") + colour + "\"";
    } else {
      // Without this SVG would fill the box black.
      svg += " fill=\"none\"";
    }
    if (box.strokeWidth > 0) svg += " stroke=\"#595959\" stroke-width=\"" + number(box.strokeWidth) + "\"";
    svg += "/>\n";
  }
  svg += "<g font-family=\"DejaVu Sans, sans-serif\" fill=\"#000000\">\n";
  for (const TextLine& line : page.lines) {
    svg += "<text x=\"" + number(line.x) + "\" y=\"" + number(line.y + measure.baseline(line.size)) +
           "\" font-size=\"" + number(line.size) + "\"";
    if (line.bold) svg += " font-weight=\"bold\"";
    // Keeps leading and repeated blanks, which SVG would otherwise collapse.
    svg += " xml:space=\"preserve\">";
    appendEscaped(svg, line.text);
    svg += "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace pel::print
