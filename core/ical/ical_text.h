#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text forms of RFC 5545 that the export writes itself.
namespace pel::ical::detail {

// A TEXT value: backslash, semicolon and comma escaped, a line break as "\n", other control
// characters as blanks, bytes that are not UTF-8 (and the C1 controls) read as the screens
// read them, as code page 437. Appended to `out`.
void appendEscapedText(std::string& out, std::string_view text);

// The text an import reads back from appendEscapedText's value of `text`, when it differs
// from `text`: a line break and every other control character but the tab as a blank, a byte
// that is not UTF-8 (and a C1 control) as its code page 437 glyph. Nothing when it is `text`.
std::optional<std::string> carriedTextChange(std::string_view text);

// Folds the content line that starts at `lineStart` of `out` and runs to its end, so that no
// line is longer than 75 octets (a continuation line starts with a blank, and no UTF-8
// character is split), and ends it with CR LF.
void endContentLine(std::string& out, std::size_t lineStart);

// One content line appended and ended as endContentLine does.
void appendFoldedLine(std::string& out, std::string_view contentLine);

// "YYYYMMDD", and a number in decimal, appended.
void appendDateValue(std::string& out, int year, int month, int day);
void appendNumber(std::string& out, unsigned value);

}  // namespace pel::ical::detail
