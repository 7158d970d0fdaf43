#pragma once

#include <string>

// Keys as read key gives them: one character for an ordinary key (a multi-byte UTF-8
// sequence counts as one character), or a zero character followed by the PC scan code for a
// special key. Alt held with a key is a special key too: the PC's Alt scan code (16 for Alt-Q,
// 30 for Alt-A, 120 for Alt-1, ...), or 0 for a key that has none; no command or prompt takes it.
namespace pel::keys {

inline constexpr char kEnter = '\r';
inline constexpr char kBackspace = '\b';
inline constexpr char kEscape = '\x1b';

inline constexpr int kScanF1 = 59;  // F1..F10 are 59..68
inline constexpr int kScanF11 = 133;
inline constexpr int kScanF12 = 134;
// A key that reached the program but is kept by no code of its own (Shift-Tab, Ctrl-Left,
// Shift-F1, ...): like every key it empties pelmark's message area, and nothing acts on it.
inline constexpr int kScanOtherKey = 0;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanInsert = 82;
inline constexpr int kScanDelete = 83;

inline std::string special(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
inline bool isSpecial(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace pel::keys
