#pragma once

#include <string>
#include <string_view>

// The text forms of RFC 5545 that the export writes itself.
namespace pel::ical::detail {

// A TEXT value: backslash, semicolon and comma escaped, a line break as "\n", other control
// characters as blanks, bytes that are not UTF-8 read as Latin-1. Appended to `out`.
void appendEscapedText(std::string& out, std::string_view text);

// One content line, folded so that no line is longer than 75 octets (a continuation line
// starts with a blank, and no UTF-8 character is split), each ended with CR LF. Appended to
// `out`.
void appendFoldedLine(std::string& out, std::string_view contentLine);

// "YYYYMMDD"
std::string dateValue(int year, int month, int day);

}  // namespace pel::ical::detail
