/*
 * Checks the two ways a key press reaches the program: as raw bytes through ByteKeyDecoder, and as
 * codes from curses through keyFromCurses. Both must give the same key strings, so the tables
 * share the small helpers that build them. The byte table gives whole inputs, while the tests
 * after it feed the decoder in pieces and ask for a key between them. NCURSES_NOMACROS has to be
 * defined before curses.h is included, or that header defines macros with everyday names such as
 * move and clear.
 */
#define NCURSES_NOMACROS
#include <curses.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/console/keys.h"
#include "core/terminal/terminal.h"
#include "tests/support/decoded_keys.h"

namespace pel::terminal {
namespace {

using Keys = std::vector<std::string>;

std::string enter() { return std::string(1, keys::kEnter); }
std::string backspace() { return std::string(1, keys::kBackspace); }
std::string escape() { return std::string(1, keys::kEscape); }
// Scan code 0 is the result expected for a press that has no code of its own, so that it still
// counts as a key.
std::string special(int scanCode) { return keys::special(scanCode); }

using testing::BytesCase;
using testing::decodeAll;

// Each case is a complete input, so a sequence cut short at its end is settled there: a last ESC
// is Escape, a last ESC [ is Alt with a bracket (code 0) and a last ESC O is Alt-O (code 24).
class ByteDecoding : public ::testing::TestWithParam<BytesCase> {};

// Comparing the whole list also catches keys too many: an unknown sequence must be used up as one
// key, without its tail showing up as typed characters.
TEST_P(ByteDecoding, GivesTheKeys) { EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().keys); }

// Literals are split after \x1b where a hexadecimal digit follows, since the escape would swallow
// it. In enter_forms CR LF is one Enter but LF CR is two. ESC O p to y stand for digits: p is 112,
// and 112 - 64 = 48 is the character 0. Bytes that form no valid character come out singly, even
// when the first two of three fitted, and so does the well-formed control character C2 85. The
// last case passes a length because its zero byte would end the string. The case names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteDecoding,
    ::testing::Values(
        BytesCase{"plain", "aZ1 ,", {"a", "Z", "1", " ", ","}},
        BytesCase{"csi_arrows",
                  "\x1b[A\x1b[B\x1b[C\x1b[D",
                  {special(keys::kScanUp), special(keys::kScanDown), special(keys::kScanRight),
                   special(keys::kScanLeft)}},
        BytesCase{"ss3_arrows",
                  "\x1bOA\x1bOB\x1bOC\x1bOD",
                  {special(keys::kScanUp), special(keys::kScanDown), special(keys::kScanRight),
                   special(keys::kScanLeft)}},
        BytesCase{"home_end",
                  "\x1b[H\x1b[F\x1bOH\x1bOF",
                  {special(keys::kScanHome), special(keys::kScanEnd), special(keys::kScanHome),
                   special(keys::kScanEnd)}},
        BytesCase{"tilde_keys",
                  "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
                  {special(keys::kScanHome), special(keys::kScanInsert), special(keys::kScanDelete),
                   special(keys::kScanEnd), special(keys::kScanPageUp), special(keys::kScanPageDown),
                   special(keys::kScanHome), special(keys::kScanEnd)}},
        BytesCase{
            "function_keys",
            "\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[[A\x1b[[E",
            {special(59), special(62), special(63), special(64), special(68), special(59), special(63)}},
        // A key held with Shift, Alt or Ctrl is a key of its own, as the terminal's decoding
        // has it: Ctrl-Right, Alt-Left, Shift-Right, Ctrl-Up, Shift-F5, Shift-F1, Ctrl-F1.
        BytesCase{"modified_keys_are_other_keys",
                  "\x1b[1;5C\x1b[1;3D\x1b[1;2C\x1b[1;5A\x1b[15;2~\x1b[1;2P\x1b[1;5P",
                  {special(0), special(0), special(0), special(0), special(0), special(0), special(0)}},
        BytesCase{"unmodified_parameter_is_the_key", "\x1b[1;1C", {special(keys::kScanRight)}},
        BytesCase{"f11_f12", "\x1b[23~\x1b[24~", {special(133), special(134)}},
        // Shift-Tab and keys we keep no code for are still key presses.
        BytesCase{"unknown_sequences_are_other_keys",
                  "\x1b[Zx\x1b[99~y\x1b[200~",
                  {special(0), "x", special(0), "y", special(0)}},
        BytesCase{"keypad_enter", "\x1bOM", {enter()}},
        BytesCase{"application_keypad_types_its_characters",
                  "\x1bOp\x1bOt\x1bOv\x1bOy\x1bOk\x1bOm\x1bOn\x1bOl\x1bOj\x1bOo\x1bOX",
                  {"0", "4", "6", "9", "+", "-", ".", ",", "*", "/", "="}},
        BytesCase{"enter_forms",
                  "a\rb\nc\r\nd\n\re\r\r",
                  {"a", enter(), "b", enter(), "c", enter(), "d", enter(), enter(), "e", enter(), enter()}},
        BytesCase{"backspace_forms", "\x7f\b", {backspace(), backspace()}},
        BytesCase{"lone_escape_at_end", "\x1b", {escape()}},
        BytesCase{"escape_twice", "\x1b\x1b", {escape(), escape()}},
        BytesCase{
            "alt_letters_are_the_pc_scan_codes",
            "\x1bq\x1bQ\x1b"
            "a\x1b"
            "e\x1bs\x1bm\x1bz",
            {special(16), special(16), special(30), special(18), special(31), special(50), special(44)}},
        BytesCase{"alt_digits",
                  "\x1b"
                  "1\x1b"
                  "0\x1b-",
                  {special(120), special(129), special(130)}},
        BytesCase{"alt_other_characters_share_one_code",
                  "\x1b!\x1b\r\x1b\t\x1b\x7f\x1b\xc3\xa9",
                  {special(0), special(0), special(0), special(0), special(0)}},
        BytesCase{"alt_chord_then_typing", "\x1bxy\x1b\x1bq", {special(45), "y", escape(), special(16)}},
        BytesCase{"alt_bracket_when_nothing_follows", "\x1b[", {special(0)}},
        BytesCase{"alt_shift_o_at_the_end", "\x1bO", {special(24)}},
        BytesCase{"unknown_ss3_is_another_key", "\x1bOzk", {special(0), "k"}},
        BytesCase{"utf8_is_one_key",
                  "\xc3\xa9\xe2\x99\xa5\xf0\x9f\x98\x80",
                  {"\xc3\xa9", "\xe2\x99\xa5", "\xf0\x9f\x98\x80"}},
        BytesCase{"broken_utf8_byte_by_byte",
                  "\xc3x\xe2\x99\xff\x80",
                  {"\xc3", "x", "\xe2", "\x99", "\xff", "\x80"}},
        BytesCase{"overlong_and_surrogate_are_bytes",
                  "\xc0\xaf\xed\xa0\x80",
                  {"\xc0", "\xaf", "\xed", "\xa0", "\x80"}},
        BytesCase{"c1_control_is_bytes", "\xc2\x85", {"\xc2", "\x85"}},
        BytesCase{"utf8_cut_by_end", "\xe2\x99", {"\xe2", "\x99"}},
        BytesCase{
            "control_bytes_as_themselves", std::string("\x03\t\0", 3), {"\x03", "\t", std::string(1, '\0')}}),
    [](const auto& info) { return info.param.name; });

// The argument false says that more bytes may follow, so an unfinished sequence gives no key and
// stays in the decoder. Were ESC or ESC [ given out early, a slow connection would turn an arrow
// into several keys.
TEST(ByteDecoding, WaitsForTheRestOfACutSequence) {
  ByteKeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("[");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  // One feed can finish a key and start the next: D completes the left arrow, while E2 99 are two
  // bytes of a three-byte character and wait for A5.
  decoder.feed("D\xe2\x99");
  EXPECT_EQ(decoder.next(false), special(keys::kScanLeft));
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("\xa5");
  EXPECT_EQ(decoder.next(false), "\xe2\x99\xa5");
  EXPECT_EQ(decoder.next(false), std::nullopt);
}

// ESC may be the Escape key, an Alt chord or the start of a sequence, and only the next byte
// decides.
TEST(ByteDecoding, AnEscapeWaitsForWhatFollowsItBeforeItIsAKey) {
  ByteKeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("e");  // Alt-E
  EXPECT_EQ(decoder.next(false), special(18));
  // Alt with a character beyond ASCII is one press, so the decoder waits for the whole character
  // C3 A9. Deciding after C3 would leave A9 behind as a stray key.
  decoder.feed("\x1b\xc3");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("\xa9");
  EXPECT_EQ(decoder.next(false), special(0));
  decoder.feed("\x1b");
  // The argument true says nothing more is coming, which settles the waiting ESC as Escape. It is
  // then used up, so the next call finds nothing.
  EXPECT_EQ(decoder.next(true), escape());
  EXPECT_EQ(decoder.next(true), std::nullopt);
}

// Holding CR back until the next byte would make Enter wait for another key press. The decoder
// gives it at once instead and has to remember that a line feed coming straight after it belongs
// to it.
TEST(ByteDecoding, CarriageReturnGivesEnterAtOnceAndSwallowsALaterLineFeed) {
  ByteKeyDecoder decoder;
  decoder.feed("\r");
  EXPECT_EQ(decoder.next(false), enter());
  EXPECT_EQ(decoder.next(false), std::nullopt);
  // The first line feed completes the earlier CR and gives no key; the second comes after q and is
  // an Enter of its own.
  decoder.feed("\nq\n");
  EXPECT_EQ(decoder.next(false), "q");
  EXPECT_EQ(decoder.next(false), enter());
  EXPECT_EQ(decoder.next(false), std::nullopt);
}

// The flag is needed because both kinds of code share the same numbers: KEY_DOWN is 258 in
// ncurses, and 258 is also a valid character. An empty `key` means that the code is no key press
// at all.
struct CursesCase {
  bool functionKey;
  std::uint32_t code;
  std::optional<std::string> key;
};

// How a case is named in test listings and failures.
void PrintTo(const CursesCase& c, std::ostream* os) {
  *os << (c.functionKey ? "function key " : "character ") << c.code;
}

class CursesKeys : public ::testing::TestWithParam<CursesCase> {};

TEST_P(CursesKeys, GivesTheKey) {
  EXPECT_EQ(keyFromCurses(GetParam().functionKey, GetParam().code), GetParam().key);
}

// The keypad's corners act as the keys printed on them: KEY_A1 is Home and KEY_C3 Page Down, while
// its centre KEY_B2 has no code. F1 to F10 run from 59 to 68, but F11 and F12 jump to 133 and 134.
// KEY_RESIZE reports a new window size and 0xd800 is half of a surrogate pair, so neither gives a
// key. Characters come out as UTF-8: 0xe9 becomes two bytes and 0x1f600 four. Unlike the byte
// decoder, keyFromCurses sees one code at a time, so 10 and 13 are each an Enter.
INSTANTIATE_TEST_SUITE_P(
    Table, CursesKeys,
    ::testing::Values(CursesCase{true, KEY_LEFT, special(keys::kScanLeft)},
                      CursesCase{true, KEY_RIGHT, special(keys::kScanRight)},
                      CursesCase{true, KEY_UP, special(keys::kScanUp)},
                      CursesCase{true, KEY_DOWN, special(keys::kScanDown)},
                      CursesCase{true, KEY_HOME, special(keys::kScanHome)},
                      CursesCase{true, KEY_END, special(keys::kScanEnd)},
                      CursesCase{true, KEY_PPAGE, special(keys::kScanPageUp)},
                      CursesCase{true, KEY_NPAGE, special(keys::kScanPageDown)},
                      CursesCase{true, KEY_IC, special(keys::kScanInsert)},
                      CursesCase{true, KEY_DC, special(keys::kScanDelete)},
                      CursesCase{true, KEY_A1, special(keys::kScanHome)},
                      CursesCase{true, KEY_C3, special(keys::kScanPageDown)},
                      CursesCase{true, static_cast<std::uint32_t>(KEY_F(1)), special(59)},
                      CursesCase{true, static_cast<std::uint32_t>(KEY_F(10)), special(68)},
                      CursesCase{true, static_cast<std::uint32_t>(KEY_F(11)), special(133)},
                      CursesCase{true, static_cast<std::uint32_t>(KEY_F(12)), special(134)},
                      // Shift-F1 and Shift-Tab, and the codes terminfo gives Ctrl-Left and the like.
                      CursesCase{true, static_cast<std::uint32_t>(KEY_F(13)), special(0)},
                      CursesCase{true, KEY_BTAB, special(0)}, CursesCase{true, KEY_SRIGHT, special(0)},
                      CursesCase{true, KEY_MAX + 20, special(0)}, CursesCase{true, KEY_ENTER, enter()},
                      CursesCase{false, 10, enter()}, CursesCase{false, 13, enter()},
                      CursesCase{true, KEY_BACKSPACE, backspace()}, CursesCase{false, 127, backspace()},
                      CursesCase{false, 8, backspace()}, CursesCase{true, KEY_RESIZE, std::nullopt},
                      CursesCase{true, KEY_B2, special(0)}, CursesCase{false, 27, escape()},
                      CursesCase{false, 'q', "q"}, CursesCase{false, 0xe9, "\xc3\xa9"},
                      CursesCase{false, 0x1f600, "\xf0\x9f\x98\x80"},
                      CursesCase{false, 0xd800, std::nullopt}));

}  // namespace
}  // namespace pel::terminal
