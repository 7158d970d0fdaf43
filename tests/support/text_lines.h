#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pel::testing {

// A reminder file's content from its lines, each ended with CR LF as the programs end them.
inline std::string fileOf(std::initializer_list<std::string_view> lines) {
  std::string content;
  for (std::string_view line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

inline std::string fileOf(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return content;
}

// The lines of a text as both programs read them: split at LF, a CR just before the LF is
// part of the line end, any other CR is data; a last line without its line end still counts.
inline std::vector<std::string> linesOf(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t lf = content.find('\n', at);
    const std::size_t end = lf == std::string::npos ? content.size() : lf;
    std::string line = content.substr(at, end - at);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = lf == std::string::npos ? content.size() : lf + 1;
  }
  return lines;
}

}  // namespace pel::testing
