#include <array>

#include "core/terminal/terminal.h"
#include "core/text/glyphs.h"

namespace pel::terminal {
namespace {

// Appends to a caller's buffer and silently stops when it is full: the dump runs in signal
// handlers, where there is no allocating and no reporting.
class BufferWriter {
 public:
  explicit BufferWriter(std::span<char> buffer) noexcept : buffer_(buffer) {}

  void put(char c) noexcept {
    if (used_ < buffer_.size()) buffer_[used_++] = c;
  }
  void put(std::string_view text) noexcept {
    for (const char c : text) put(c);
  }
  void putNumber(int value) noexcept {
    if (value >= 10) putNumber(value / 10);
    put(static_cast<char>('0' + value % 10));
  }
  std::size_t used() const noexcept { return used_; }

 private:
  std::span<char> buffer_;
  std::size_t used_ = 0;
};

// What a cell looks like in the dump; consecutive cells that look alike share one SGR.
struct Look {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool reverse = false;

  bool operator==(const Look&) const = default;
};

constexpr Look kNormal{};

bool isBlank(const Cell& cell) noexcept { return cell.glyph == U' ' && cell.marks[0] == 0; }

// A blank shows only its background, so it keeps whatever foreground is current and needs
// no colour change of its own.
Look lookOf(ColourMode mode, const Cell& cell, const Look& current) noexcept {
  Look look;
  if (mode == ColourMode::monochrome) {
    const CellLook cellLook_ = cellLook(mode, cell);
    look.bold = isBlank(cell) ? current.bold : cellLook_.bold;
    look.reverse = cellLook_.reverse;
    return look;
  }
  look.foreground = isBlank(cell) ? current.foreground : cell.foreground & 15;
  look.background = cell.background & 7;
  return look;
}

bool isNormal(ColourMode mode, const Look& look) noexcept {
  if (mode == ColourMode::monochrome) return !look.bold && !look.reverse;
  return look.foreground == kNormal.foreground && look.background == kNormal.background;
}

void putSgr(BufferWriter& out, ColourMode mode, const Look& look) noexcept {
  out.put("\x1b[0");
  if (!isNormal(mode, look)) {
    switch (mode) {
      case ColourMode::sixteen: {
        const int foreground = cursesColour(look.foreground);
        out.put(';');
        out.putNumber(foreground < 8 ? 30 + foreground : 90 + foreground - 8);
        break;
      }
      case ColourMode::eight:
        if (look.foreground >= 8) out.put(";1");
        out.put(';');
        out.putNumber(30 + cursesColour(look.foreground & 7));
        break;
      case ColourMode::monochrome:
        if (look.bold) out.put(";1");
        if (look.reverse) out.put(";7");
        break;
    }
    if (mode != ColourMode::monochrome) {
      out.put(';');
      out.putNumber(40 + cursesColour(look.background));
    }
  }
  out.put('m');
}

// A glyph that would act on the terminal instead of showing (a control character, a
// bidirectional override), or that the terminal's character set has no form of, shows as "?".
// A combining mark without a form is left out, so that the cell stays one column.
void putGlyph(BufferWriter& out, const text::OutputCharset& charset, char32_t glyph, bool mark = false) noexcept {
  std::array<char, 4> bytes{};
  const std::size_t length = charset.encode(glyph, bytes);
  if (length == 0) {
    if (!mark) out.put('?');
    return;
  }
  out.put(std::string_view(bytes.data(), length));
}

// Visible: a glyph, or (with colours) a blank on a coloured background.
bool isVisible(const Cell& cell, bool coloured) noexcept {
  return !isBlank(cell) || (coloured && (cell.background & 7) != 0);
}

int rowLength(const Screen& screen, int row, bool coloured) noexcept {
  for (int column = kScreenColumns; column >= 1; --column) {
    if (isVisible(screen.at(row, column), coloured)) return column;
  }
  return 0;
}

}  // namespace

std::size_t renderScreenInto(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours,
                             std::span<char> buffer, const text::OutputCharset& charset) noexcept {
  BufferWriter out(buffer);
  const bool coloured = colours.has_value();
  int lastRow = kScreenRows;
  if (rows == RowsShown::upToLastNonBlank) {
    while (lastRow > 0 && rowLength(screen, lastRow, coloured) == 0) --lastRow;
  }
  for (int row = 1; row <= lastRow; ++row) {
    const int length = rowLength(screen, row, coloured);
    Look current = kNormal;
    for (int column = 1; column <= length; ++column) {
      const Cell& cell = screen.at(row, column);
      if (coloured) {
        const Look look = lookOf(*colours, cell, current);
        if (look != current) putSgr(out, *colours, look);
        current = look;
      }
      if (cell.glyph == kWideContinuation) {
        // The double-width glyph before it covers this cell too; a stray one is a blank.
        // Outside UTF-8 no double-width glyph has a form: the "?" it became takes one column.
        const bool covered = column > 1 && screen.at(row, column - 1).glyph != kWideContinuation;
        if (!covered || !charset.isUtf8()) out.put(' ');
        continue;
      }
      putGlyph(out, charset, cell.glyph);
      for (const char32_t mark : cell.marks) {
        if (mark != 0) putGlyph(out, charset, mark, true);
      }
    }
    // Each line ends in normal colours, so the terminal's own line end stays plain.
    if (coloured && !isNormal(*colours, current)) out.put("\x1b[0m");
    out.put('\n');
  }
  return out.used();
}

std::string renderScreen(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours,
                         const text::OutputCharset& charset) {
  std::string text(kMaxScreenDumpBytes, '\0');
  text.resize(renderScreenInto(screen, rows, colours, text, charset));
  return text;
}

}  // namespace pel::terminal
