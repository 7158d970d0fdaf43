#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/console/keys.h"
#include "core/terminal/detail.h"
#include "core/terminal/terminal.h"
#include "core/text/glyphs.h"
#include "core/text/text.h"

namespace pel::terminal {
namespace {

constexpr char kEscape = '\x1b';
// Longest parameter run we wait for in a CSI sequence before treating the ESC as a key.
constexpr std::size_t kMaxCsiLength = 16;
// The largest number of an "ESC [ n ~" key sequence that names a key is 21 (F10).
constexpr int kMaxKeyNumber = 99;

// What the start of the buffer holds.
struct Step {
  enum Kind { complete, cutShort } kind;
  std::string key;
  std::size_t length = 0;
};

Step keyOf(std::string key, std::size_t length) { return {Step::complete, std::move(key), length}; }
Step special(int scanCode, std::size_t length) { return keyOf(keys::special(scanCode), length); }
// A sequence of a key we keep no code for: still a key press, which nothing acts on.
Step otherKey(std::size_t length) { return special(keys::kScanOtherKey, length); }
Step incomplete() { return {Step::cutShort, {}, 0}; }
Step loneEscape() { return keyOf(std::string(1, kEscape), 1); }

// The scan code the PC gives Alt held with `character` (its unshifted key), or 0 for a
// character whose key has none there.
int altScanCode(char character) {
  constexpr std::string_view kTopRow = "qwertyuiop";
  constexpr std::string_view kMiddleRow = "asdfghjkl";
  constexpr std::string_view kBottomRow = "zxcvbnm";
  constexpr std::string_view kDigits = "1234567890-=";
  const char lower =
      character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
  if (const auto at = kTopRow.find(lower); at != std::string_view::npos) return 16 + static_cast<int>(at);
  if (const auto at = kMiddleRow.find(lower); at != std::string_view::npos) return 30 + static_cast<int>(at);
  if (const auto at = kBottomRow.find(lower); at != std::string_view::npos) return 44 + static_cast<int>(at);
  if (const auto at = kDigits.find(lower); at != std::string_view::npos) return 120 + static_cast<int>(at);
  return 0;
}

// A terminal sends Alt held with a key as ESC followed by what the key types. The chord is one
// special key, which no command acts on and no prompt types, as on the PC.
Step altChord(std::string_view bytes, bool inputEnded) {
  std::size_t length = 1;
  if (static_cast<unsigned char>(bytes[1]) >= 0x80) {
    const std::size_t sequence = glyphs::sequenceLength(bytes, 1);
    if (sequence == 0 && glyphs::sequenceCutShort(bytes, 1) && !inputEnded) return incomplete();
    length = std::max<std::size_t>(sequence, 1);
  }
  return special(length == 1 ? altScanCode(bytes[1]) : 0, 1 + length);
}

// The cursor and editing keys that end in a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A, ...
std::optional<int> letterKey(char letter) {
  switch (letter) {
    case 'A':
      return keys::kScanUp;
    case 'B':
      return keys::kScanDown;
    case 'C':
      return keys::kScanRight;
    case 'D':
      return keys::kScanLeft;
    case 'H':
      return keys::kScanHome;
    case 'F':
      return keys::kScanEnd;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ as xterm, the Linux console and rxvt send them.
std::optional<int> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return keys::kScanHome;
    case 2:
      return keys::kScanInsert;
    case 3:
      return keys::kScanDelete;
    case 4:
    case 8:
      return keys::kScanEnd;
    case 5:
      return keys::kScanPageUp;
    case 6:
      return keys::kScanPageDown;
    default:
      break;
  }
  // F1-F5 are 11-15, F6-F10 17-21 (16 is skipped).
  if (number >= 11 && number <= 15) return keys::kScanF1 + number - 11;
  if (number >= 17 && number <= 21) return keys::kScanF1 + 5 + number - 17;
  if (number == 23) return keys::kScanF11;
  if (number == 24) return keys::kScanF12;
  return std::nullopt;
}

Step decodeCsi(std::string_view bytes, bool inputEnded) {
  // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() == 3) return inputEnded ? altChord(bytes, inputEnded) : incomplete();
    const char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return special(keys::kScanF1 + letter - 'A', 4);
    return altChord(bytes, inputEnded);
  }
  std::size_t end = 2;
  while (end < bytes.size() && end < kMaxCsiLength && bytes[end] >= 0x20 && bytes[end] <= 0x3f) ++end;
  if (end == bytes.size()) return inputEnded ? altChord(bytes, inputEnded) : incomplete();
  const char final = bytes[end];
  if (final < 0x40 || final > 0x7e) return altChord(bytes, inputEnded);
  const std::size_t length = end + 1;
  const std::string_view parameters = bytes.substr(2, end - 2);
  // A key held with Shift, Alt or Ctrl (ESC [ 1 ; 5 D is Ctrl-Left) is another key than the
  // key alone: the terminal's own decoding gives it no code of ours either, and both modes
  // must read the same keys alike.
  if (const std::size_t semicolon = parameters.find(';');
      semicolon != std::string_view::npos && parameters.substr(semicolon + 1) != "1") {
    return otherKey(length);
  }
  if (final == '~') {
    int number = 0;
    for (const char c : parameters) {
      if (!text::isDigit(c)) break;
      // Key numbers have two digits at most; a longer number is some unknown key, and must not
      // overflow into one that happens to name a key (4294967299 wrapping round to Delete).
      if (number > kMaxKeyNumber) break;
      number = number * 10 + (c - '0');
    }
    if (const auto scanCode = tildeKey(number)) return special(*scanCode, length);
    return otherKey(length);
  }
  if (const auto scanCode = letterKey(final)) return special(*scanCode, length);
  return otherKey(length);
}

// What the numeric keypad types in application mode (ESC O p .. ESC O y for 0-9 and the
// operators around them): terminals switch to that mode when told to, tmux and PuTTY with
// Num Lock on too, and the user still means the digit.
std::optional<char> keypadCharacter(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return std::nullopt;
  }
}

Step decodeSs3(std::string_view bytes, bool inputEnded) {
  if (bytes.size() < 3) return inputEnded ? altChord(bytes, inputEnded) : incomplete();
  const char final = bytes[2];
  if (const auto scanCode = letterKey(final)) return special(*scanCode, 3);
  if (final >= 'P' && final <= 'S') return special(keys::kScanF1 + final - 'P', 3);
  if (final == 'M') return keyOf(std::string(1, keys::kEnter), 3);  // keypad Enter
  if (const auto character = keypadCharacter(final)) return keyOf(std::string(1, *character), 3);
  return otherKey(3);
}

Step decodeEscape(std::string_view bytes, bool inputEnded) {
  if (bytes.size() == 1) return inputEnded ? loneEscape() : incomplete();
  if (bytes[1] == '[') return decodeCsi(bytes, inputEnded);
  if (bytes[1] == 'O') return decodeSs3(bytes, inputEnded);
  // A second ESC is a key of its own: Escape pressed twice.
  if (bytes[1] == kEscape) return loneEscape();
  return altChord(bytes, inputEnded);
}

Step decodeUtf8(std::string_view bytes, bool inputEnded) {
  const std::size_t length = glyphs::sequenceLength(bytes, 0);
  if (length > 0) return keyOf(std::string(bytes.substr(0, length)), length);
  if (glyphs::sequenceCutShort(bytes, 0) && !inputEnded) return incomplete();
  return keyOf(std::string(1, bytes[0]), 1);
}

Step decode(std::string_view bytes, bool inputEnded) {
  const char first = bytes[0];
  switch (first) {
    case '\r':
    case '\n':
      return keyOf(std::string(1, keys::kEnter), 1);
    case '\x7f':
    case '\b':
      return keyOf(std::string(1, keys::kBackspace), 1);
    case kEscape:
      return decodeEscape(bytes, inputEnded);
    default:
      break;
  }
  if (static_cast<unsigned char>(first) >= 0x80) return decodeUtf8(bytes, inputEnded);
  return keyOf(std::string(1, first), 1);
}

}  // namespace

void ByteKeyDecoder::feed(std::string_view bytes) { pending_.append(bytes); }

std::optional<std::string> ByteKeyDecoder::next(bool inputEnded) {
  while (true) {
    if (afterCarriageReturn_ && !pending_.empty()) {
      // CR LF is one Enter, whether or not the LF came with the same read.
      if (pending_[0] == '\n') pending_.erase(0, 1);
      afterCarriageReturn_ = false;
    }
    if (pending_.empty()) return std::nullopt;
    Step step = decode(pending_, inputEnded);
    if (step.kind == Step::cutShort) return std::nullopt;
    afterCarriageReturn_ = pending_[0] == '\r';
    pending_.erase(0, step.length);
    if (step.kind == Step::complete) return std::move(step.key);
  }
}

std::optional<std::string> keyFromCurses(bool functionKey, std::uint32_t code) {
  if (!functionKey) {
    switch (code) {
      case 10:
      case 13:
        return std::string(1, keys::kEnter);
      case 8:
      case 127:
        return std::string(1, keys::kBackspace);
      default:
        break;
    }
    std::array<char, 4> utf8{};
    const std::size_t length = glyphs::encodeUtf8(static_cast<char32_t>(code), utf8);
    if (length == 0) return std::nullopt;
    return std::string(utf8.data(), length);
  }
  if (code >= static_cast<std::uint32_t>(KEY_F(1)) && code <= static_cast<std::uint32_t>(KEY_F(10))) {
    return keys::special(keys::kScanF1 + static_cast<int>(code - KEY_F(1)));
  }
  if (code == static_cast<std::uint32_t>(KEY_F(11))) return keys::special(keys::kScanF11);
  if (code == static_cast<std::uint32_t>(KEY_F(12))) return keys::special(keys::kScanF12);
  switch (code) {
    case KEY_ENTER:
      return std::string(1, keys::kEnter);
    case KEY_BACKSPACE:
      return std::string(1, keys::kBackspace);
    case KEY_LEFT:
      return keys::special(keys::kScanLeft);
    case KEY_RIGHT:
      return keys::special(keys::kScanRight);
    case KEY_UP:
      return keys::special(keys::kScanUp);
    case KEY_DOWN:
      return keys::special(keys::kScanDown);
    case KEY_HOME:
    case KEY_A1:
      return keys::special(keys::kScanHome);
    case KEY_END:
    case KEY_C1:
      return keys::special(keys::kScanEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return keys::special(keys::kScanPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return keys::special(keys::kScanPageDown);
    case KEY_IC:
      return keys::special(keys::kScanInsert);
    case KEY_DC:
      return keys::special(keys::kScanDelete);
    case KEY_RESIZE:
      return std::nullopt;  // the terminal's size, not a key
    default:
      // Shift-Tab, Shift-F1, Ctrl-Left and the rest: keys all the same.
      return keys::special(keys::kScanOtherKey);
  }
}

}  // namespace pel::terminal
