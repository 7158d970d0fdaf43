#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/console/backend.h"
#include "core/console/screen.h"
#include "core/text/output_charset.h"

// The pieces behind runConsoleProgram: key decoding, colour decisions, the text dump of a
// screen and the two real backends (the ncurses terminal and piped input).
namespace pel::terminal {

// ---- Keys ----------------------------------------------------------------------------------

// Turns the bytes a terminal or a script sends into keys (see core/console/keys.h): arrow,
// Home/End, Insert/Delete, PgUp/PgDn and F1-F10 sequences become special keys, the keypad's
// application-mode sequences the digits and signs printed on it; CR, LF and
// CR LF each give one Enter; DEL and BS give Backspace; a UTF-8 sequence is one key; ESC
// followed by any other character (Alt held with a key) is one special key, the PC's Alt scan
// code for letters and digits and 0 otherwise; ESC alone or before another ESC is Escape;
// sequences of unknown keys are dropped. Bytes fed together count as typed together: an ESC
// and what follows it in one piece of input are one chord.
class ByteKeyDecoder {
 public:
  void feed(std::string_view bytes);
  // The next key, or nothing when no whole key is buffered. While more input may come
  // (`inputEnded` false) a sequence cut short waits for its rest; at the end of the input the
  // rest of a cut sequence comes out byte by byte.
  std::optional<std::string> next(bool inputEnded);

 private:
  std::string pending_;
  bool afterCarriageReturn_ = false;
};

// The key for what ncurses's get_wch delivered: `functionKey` when it returned KEY_CODE_YES.
// Nothing for codes that stand for no key of ours (KEY_RESIZE, unknown function keys).
std::optional<std::string> keyFromCurses(bool functionKey, std::uint32_t code);

// ---- Colours -------------------------------------------------------------------------------

// How the 16 foreground and 8 background colours reach the terminal: bright foregrounds
// directly, bright foregrounds as bold base colours, or (no colours at all) reverse video for
// the cells that are not normal text.
enum class ColourMode { sixteen, eight, monochrome };

struct TerminalColours {
  bool hasColours = false;  // has_colors()
  int colours = 0;          // COLORS
  int colourPairs = 0;      // COLOR_PAIRS
  bool noColour = false;    // NO_COLOR set and not empty
};

ColourMode chooseColourMode(const TerminalColours& terminal);

// The colours of the dump printed after a piped run, or nothing for plain text: colours only
// on a terminal, never with NO_COLOR or TERM=dumb; `terminfoColours` is the terminal's "colors"
// capability (0 when its description has none, -1 when the terminal is not described).
std::optional<ColourMode> dumpColourMode(bool outputIsTerminal, bool noColour, std::string_view term,
                                         int terminfoColours);

// Palette number 0-15 to the curses/ANSI colour number (the two orders differ: palette 1 is
// blue, curses 1 is red).
int cursesColour(int paletteColour);

struct CellLook {
  short pair = 0;
  bool bold = false;
  bool reverse = false;

  bool operator==(const CellLook&) const = default;
};

// The colour pair and attributes that show a cell in `mode`. Pair 0 is normal text (7 on 0,
// set with assume_default_colors); the pairs used run up to 127 (sixteen) or 63 (eight). In
// monochrome a blank shows only its background, so blanks written in a highlight colour on
// black stay plain.
CellLook cellLook(ColourMode mode, const Cell& cell);
// The colours pair `pair` stands for, for setting the pairs up (palette numbers).
struct PairColours {
  int foreground;
  int background;
};
PairColours pairColours(short pair);
int pairCount(ColourMode mode);

// ---- Screen dump ---------------------------------------------------------------------------

enum class RowsShown {
  upToLastNonBlank,  // after leaving the terminal: no trailing empty rows
  all,               // after a piped run: always 25 lines
};

// Room for any dump: every cell with its own colour change, a four-byte glyph and its marks.
inline constexpr std::size_t kMaxScreenDumpBytes =
    kScreenRows * (kScreenColumns * (4 * (1 + kMaxMarks) + 20) + 8);

// The screen as lines of text, each ended by '\n', trailing blanks removed; with `colours`
// the cells carry SGR sequences and each line ends in normal colours. Writes at most
// buffer.size() bytes and returns how many; allocates nothing and is async-signal-safe. The
// glyphs are written in `charset`, the terminal's; what acts on the terminal or has no form
// there shows as "?".
std::size_t renderScreenInto(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours,
                             std::span<char> buffer,
                             const text::OutputCharset& charset = text::OutputCharset::utf8()) noexcept;
std::string renderScreen(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours,
                         const text::OutputCharset& charset = text::OutputCharset::utf8());

// ---- A terminal one row short ---------------------------------------------------------------

// A terminal of 24 rows (the most common default window) shows 24 of the screen's 25 rows:
// rows 2-25 (`true`) or rows 1-24. Rows 2-25 while the cursor is on row 25, or row 25 is in
// use and row 1 is not (the main screen of the calendar leaves row 1 empty); rows 1-24 while
// row 25 is not in use, or the cursor is on row 1 and row 1 is in use. When both rows are in
// use, the one that changed since `before` (the screen painted last) is shown; when both or
// neither did, the cursor's half decides or the view stays as it was (`shownBefore`).
bool showsLastRows(const Screen& before, const Screen& now, bool shownBefore);

// ---- Terminal description ------------------------------------------------------------------

// What the terminfo database holds for a terminal name.
enum class TerminalDescription { missing, cannotPlaceCursor, usable };

// Descriptions that every terminal in use understands, tried in this order when TERM names
// none that can be used.
inline constexpr std::array<std::string_view, 4> kFallbackTerminals{"ansi", "vt100", "vt220", "xterm"};

// The description to drive the terminal with and, when it is not TERM's own, the one-line
// notice that says so; or, when no description can be used, the message saying what to set
// (two lines, without their line ends).
struct TerminalChoice {
  std::optional<std::string> name;
  std::string message;  // empty when TERM's own description is used
};

// `term` is TERM's value (nothing when unset); `describe` looks a name up in the database.
TerminalChoice chooseTerminal(std::optional<std::string_view> term,
                              const std::function<TerminalDescription(const std::string&)>& describe);

// ---- Backends ------------------------------------------------------------------------------

// Keys from a file descriptor that is not a terminal (a pipe or a file). Paints nothing.
class PipedBackend : public Backend {
 public:
  explicit PipedBackend(int fd = 0) : fd_(fd) {}
  std::string waitKey(const Screen& screen) override;

 private:
  int fd_;
  bool ended_ = false;
  ByteKeyDecoder decoder_;
};

// The ncurses terminal on standard input and output. While it is open, every signal from
// outside that ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGXCPU, SIGVTALRM, SIGPROF, ...) and uncaught exceptions restore the terminal, remove the
// temporary file of a rewrite in progress and leave the last painted screen visible before the
// process ends.
class CursesBackend : public Backend {
 public:
  // Drives the terminal with the description `terminalName`. Nothing when ncurses cannot.
  static std::unique_ptr<CursesBackend> open(const std::string& terminalName);
  ~CursesBackend() override;
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  std::string waitKey(const Screen& screen) override;
  // Leaves ncurses and gives the terminal back as it was found. Also done by the destructor.
  void close() noexcept;
  ColourMode colourMode() const { return mode_; }
  // The character set the terminal is driven in: the locale's, UTF-8 where it names none.
  const text::OutputCharset& charset() const { return charset_; }

 private:
  CursesBackend(ColourMode mode, void* terminal, text::OutputCharset charset)
      : mode_(mode), terminal_(terminal), charset_(charset) {}
  void paint(const Screen& screen);
  void paintRow(const Screen& screen, int row, int terminalRow, int columnsShown);
  void readEscapeTail();

  ColourMode mode_;
  // What followed an Escape that ncurses could not match to a key of the terminal's
  // description, decoded as a byte stream so that its sequence does not arrive as letters.
  ByteKeyDecoder escapeTail_;
  void* terminal_;  // ncurses's SCREEN, kept opaque so that curses.h stays out of this header
  text::OutputCharset charset_;
  bool open_ = true;
  // What the last paint was given and whether a terminal one row short showed its last rows.
  Screen painted_{};
  bool showsLastRows_ = false;
};

// Writes all of `bytes` to `fd`, giving up at the first error (a closed pipe, a vanished
// terminal, a full disk) and giving its number; 0 when all went out. Async-signal-safe.
int writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace pel::terminal
