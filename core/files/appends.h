#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// Opens for appending (creating the file when missing), writes `line` and its line end in one
// write, and closes, under the file's lock. Anything but a regular file is refused (error 75
// naming what it is), and so is a file without write permission (error 70, also for the
// superuser, as rewriteLines does). On a failed write the file is cut back to its
// old length, so no partial line is left behind. A lock that another program still holds
// after the wait (a rewrite that takes unusually long) is error 75: the line would otherwise
// go into a file that is about to be replaced.
//
// Every write here reports a file size limit (ulimit -f) as error 61 instead of letting its
// signal end the program halfway.
void appendLine(const std::string& path, std::string_view line);
// As appendLine, for several lines in one write: all of them get in, or none.
void appendLines(const std::string& path, const std::vector<std::string>& lines);
// As appendLines, for the lines `choose` picks from the file's whole lines as they are under
// the lock (none for a missing file): two programs that each add what the file lacks add it
// once between them. Gives the lines appended.
std::vector<std::string> appendChosenLines(
    const std::string& path,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& choose);
// Creates the file holding `line` alone; leaves an existing file untouched. Returns whether
// it created it.
bool createWithLine(const std::string& path, std::string_view line);

}  // namespace pel
