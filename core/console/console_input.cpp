#include <vector>

#include "core/console/console.h"
#include "core/console/field_split.h"
#include "core/console/keys.h"
#include "core/text/glyphs.h"

namespace pel {
namespace {

// Keys a typed line leaves out. A Tab is kept: the field rules skip it as they skip blanks, and
// it shows as the glyph the console gives byte 9.
bool isControlKey(const std::string& key) {
  const auto first = static_cast<unsigned char>(key.front());
  if (key == "\t") return false;
  return keys::isSpecial(key) || (key.size() == 1 && (first < 0x20 || first == 0x7F));
}

bool isBackspace(const std::string& key) {
  return key.size() == 1 && (key[0] == keys::kBackspace || key[0] == '\x7f');
}

}  // namespace

std::string Console::readKey() { return backend_.waitKey(screen_); }

std::string Console::editLine() {
  std::string line;
  // Bytes and cells of every character typed so far, so that Backspace removes a whole one.
  struct Typed {
    std::size_t bytes;
    std::size_t cells;
  };
  std::vector<Typed> typed;
  for (;;) {
    const std::string key = readKey();
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] == keys::kEnter) return line;
    if (isBackspace(key)) {
      if (typed.empty()) continue;
      if (typed.back().cells == 0) dropLastMark();
      for (std::size_t cell = 0; cell < typed.back().cells; ++cell) {
        if (screen_.cursorColumn > 1) {
          --screen_.cursorColumn;
        } else if (screen_.cursorRow > screen_.windowTop) {
          --screen_.cursorRow;
          screen_.cursorColumn = kScreenColumns;
        } else {
          break;  // the start of the line has scrolled out of the window
        }
        screen_.at(screen_.cursorRow, screen_.cursorColumn) =
            Cell{U' ', screen_.foreground, screen_.background};
      }
      line.resize(line.size() - typed.back().bytes);
      typed.pop_back();
      continue;
    }
    if (isControlKey(key) || line.size() + key.size() > kMaxLineLength) continue;
    line += key;
    const int rowBefore = screen_.cursorRow;
    const int columnBefore = screen_.cursorColumn;
    print(key);
    // The cells the key took, counted from where the cursor went: a double-width glyph takes
    // two (three when it moved to the next row), a combining mark none.
    int cells = (screen_.cursorRow - rowBefore) * kScreenColumns + screen_.cursorColumn - columnBefore;
    if (screen_.cursorRow == rowBefore && screen_.cursorColumn < columnBefore)
      cells += kScreenColumns;  // scrolled
    typed.push_back({key.size(), static_cast<std::size_t>(cells)});
  }
}

std::vector<Field> Console::ask(std::string_view prompt, AskForm form, std::span<const FieldKind> fields) {
  for (;;) {
    print(prompt);
    if (form != AskForm::plain) print("? ");
    const std::string line = editLine();
    if (form != AskForm::stay) newLine();
    field_split::Result result = field_split::split(line, fields);
    if (result.outcome == field_split::Outcome::ok) return std::move(result.fields);
    if (screen_.cursorColumn != 1) newLine();
    if (result.outcome == field_split::Outcome::overflow) printLine("Overflow");
    printLine("Redo from start");
  }
}

std::string Console::askText(std::string_view prompt, AskForm form) {
  const FieldKind kinds[] = {FieldKind::text};
  return ask(prompt, form, kinds).front().text;
}

std::int16_t Console::askInteger(std::string_view prompt, AskForm form) {
  const FieldKind kinds[] = {FieldKind::integer};
  return ask(prompt, form, kinds).front().integer;
}

std::string Console::readLine(std::string_view prompt) {
  print(prompt);
  std::string line = editLine();
  newLine();
  return line;
}

}  // namespace pel
