#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/console/backend.h"
#include "core/console/screen.h"

// The pieces behind runConsoleProgram: key decoding, colour decisions, the text dump of a
// screen and the two real backends (the ncurses terminal and piped input).
namespace pel::terminal {

// ---- Keys ----------------------------------------------------------------------------------

// Turns the bytes a terminal or a script sends into keys (see core/console/keys.h): arrow,
// Home/End, Insert/Delete, PgUp/PgDn and F1-F10 sequences become special keys, the keypad's
// application-mode sequences the digits and signs printed on it; CR, LF and
// CR LF each give one Enter; DEL and BS give Backspace; a UTF-8 sequence is one key; an ESC
// that starts no known sequence is Escape; sequences of unknown keys are dropped.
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

// Room for any dump: every cell with its own colour change and a four-byte glyph.
inline constexpr std::size_t kMaxScreenDumpBytes = kScreenRows * (kScreenColumns * (4 + 20) + 8);

// The screen as lines of text, each ended by '\n', trailing blanks removed; with `colours`
// the cells carry SGR sequences and each line ends in normal colours. Writes at most
// buffer.size() bytes and returns how many; allocates nothing and is async-signal-safe.
std::size_t renderScreenInto(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours,
                             std::span<char> buffer) noexcept;
std::string renderScreen(const Screen& screen, RowsShown rows, std::optional<ColourMode> colours);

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
  // Nothing when ncurses cannot drive this terminal.
  static std::unique_ptr<CursesBackend> open();
  ~CursesBackend() override;
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  std::string waitKey(const Screen& screen) override;
  // Leaves ncurses and gives the terminal back as it was found. Also done by the destructor.
  void close() noexcept;
  ColourMode colourMode() const { return mode_; }

 private:
  CursesBackend(ColourMode mode, void* terminal) : mode_(mode), terminal_(terminal) {}
  void paint(const Screen& screen);
  void readEscapeTail();

  ColourMode mode_;
  // What followed an Escape that ncurses could not match to a key of the terminal's
  // description, decoded as a byte stream so that its sequence does not arrive as letters.
  ByteKeyDecoder escapeTail_;
  void* terminal_;  // ncurses's SCREEN, kept opaque so that curses.h stays out of this header
  bool open_ = true;
};

// Writes all of `bytes` to `fd`, quietly giving up on errors (a closed pipe, a vanished
// terminal). Async-signal-safe.
void writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace pel::terminal
