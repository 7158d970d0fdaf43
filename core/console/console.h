#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console/backend.h"
#include "core/console/screen.h"
#include "core/text/text.h"

namespace pel {

// How ask shows its prompt and where it leaves the cursor:
// question: prompt then "? ", cursor to the next line after Enter;
// plain:    prompt alone, cursor to the next line after Enter;
// stay:     prompt then "? ", cursor stays behind the typed text after Enter.
enum class AskForm { question, plain, stay };

enum class FieldKind { text, integer };

struct Field {
  std::string text;          // a text field's value
  std::int16_t integer = 0;  // an integer field's value
};

// The text console: an 80x25 screen model with a scrolling window, printed to by the
// programs and painted by a Backend, which also delivers the keys. Texts are byte strings;
// valid UTF-8 sequences are one glyph each, any other byte (and every control byte) is shown
// as its code page 437 glyph; printing never acts on control bytes. A glyph takes one cell,
// except a double-width one (two) and a combining mark (none; see Cell). A character printed in
// column 80 moves the cursor to column 1 of the next row; on the window's bottom row that
// scrolls the window's rows up by one, the new bottom row blank in the current colours.
// Impossible requests (a cursor outside the window, a window outside rows 1-25, a colour
// outside 0-15 on 0-7) are RuntimeError 5.
class Console {
 public:
  // The longest line a prompted read accepts, in bytes; further typed characters are ignored.
  static constexpr std::size_t kMaxLineLength = text::kMaxFieldLength;

  explicit Console(Backend& backend);

  const Screen& screen() const { return screen_; }

  // Blanks the window's rows in the current colours; the cursor goes to its top-left.
  void clear();
  // Both put the cursor at column 1 of the window's top row.
  void setWindow(int top, int bottom);
  void resetWindow();
  // The one-argument form keeps the background.
  void setColour(int foreground);
  void setColour(int foreground, int background);
  // The one-argument form keeps the column.
  void place(int row);
  void place(int row, int column);
  int row() const { return screen_.cursorRow; }
  int column() const { return screen_.cursorColumn; }

  void print(std::string_view text);
  // Prints `text`, then moves to column 1 of the next row, erasing nothing.
  void printLine(std::string_view text = {});
  // A "-" or a blank, the digits, one blank.
  void printInteger(long long value);
  // As printInteger, for a real: digits without exponent, no trailing zeros.
  void printReal(double value);
  // A "#" pattern: "##" (right-aligned in 2), "##   " (then three blanks as they stand),
  // "###.##" (rounded to two decimals in 6; "%" and the whole value when it does not fit).
  // A "-" takes a place. A pattern without "#" places is RuntimeError 5.
  void printUsing(std::string_view pattern, double value);
  // Writes blanks in the current colours from the cursor up to column - 1, after ending the
  // line when the cursor is past `column`; nothing when it stands at `column`. Columns beyond
  // 80 wrap round the row, columns below 1 mean 1.
  void tabTo(int column);

  // Blocks until a key arrives (see keys.h for its form).
  std::string readKey();
  // Prints the prompt (and "? " unless the form is plain), reads one line with echo and
  // Backspace editing (special and control keys other than Tab are ignored; a Tab stays in the
  // line and shows as its code page 437 glyph; at most kMaxLineLength bytes) and
  // splits it into `fields`. A line of the wrong shape gets "Redo from start" on a line of its
  // own ("Overflow" before it for a number outside -32768..32767) and the question is put
  // again. Ends with the cursor on the next line, or behind the typed text in the stay form.
  std::vector<Field> ask(std::string_view prompt, AskForm form, std::span<const FieldKind> fields);
  std::string askText(std::string_view prompt, AskForm form);
  std::int16_t askInteger(std::string_view prompt, AskForm form);
  // Prints the prompt alone and returns the whole typed line, commas included; the cursor
  // goes to the next line.
  std::string readLine(std::string_view prompt);

 private:
  // Writes one glyph at the cursor in the current colours and moves past it: one cell, two for
  // a double-width glyph (on the next row when only one is left), none for a combining mark.
  void putGlyph(char32_t glyph);
  void advanceCursor();
  void writeCell(int column, const Cell& cell);
  void joinMark(char32_t mark);
  // Takes the last mark off the glyph before the cursor (Backspace over a typed mark).
  void dropLastMark();
  // Column 1 of the next row, scrolling the window when the cursor is on its bottom row.
  void newLine();
  void scrollWindow();
  void blankRows(int top, int bottom);
  // Reads one line with echo and backspace editing, up to Enter; the cursor stays behind it.
  std::string editLine();

  Backend& backend_;
  Screen screen_;
};

}  // namespace pel
