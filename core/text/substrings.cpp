/*
 * Cuts, searches and pads byte strings for callers that count from 1. Each operation taking a
 * count or position checks it while still signed, then casts it to an unsigned size or zero-based
 * offset. Requests reaching past the end are shortened or give an empty text; negative counts and
 * positions below 1 raise an error.
 */
#include <algorithm>
#include <string>

#include "core/errors/runtime_error.h"
#include "core/text/text.h"

namespace pel::text {
namespace {

// Must run before the cast to std::size_t, which would turn -1 into a huge count that substr takes
// as "everything".
void requireCount(long long count, std::string_view operation) {
  if (count < 0) throwIllegalFunctionCall(std::string(operation) + ": negative count");
}

void requirePosition(long long position, std::string_view operation) {
  if (position < 1) throwIllegalFunctionCall(std::string(operation) + ": position below 1");
}

}  // namespace

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Bytes above 127 are left alone, so UTF-8 sequences survive and the length never changes.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::size_t find(std::string_view haystack, std::string_view needle) {
  // An empty text holds nothing, not even the empty text: 0, as the programs' own language
  // answers.
  if (haystack.empty()) return 0;
  const std::size_t at = haystack.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string left(std::string_view text, long long count) {
  requireCount(count, "left");
  return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

std::string right(std::string_view text, long long count) {
  requireCount(count, "right");
  // Without the cap, a count above the size would wrap the subtraction below.
  const std::size_t keep = std::min(text.size(), static_cast<std::size_t>(count));
  return std::string(text.substr(text.size() - keep));
}

std::string mid(std::string_view text, long long position, long long count) {
  requirePosition(position, "mid");
  requireCount(count, "mid");
  const auto start = static_cast<std::size_t>(position - 1);
  // substr throws std::out_of_range for a start beyond the size; mid("ABC", 5, 1) has start 4 and
  // returns empty here.
  if (start >= text.size()) return {};
  return std::string(text.substr(start, static_cast<std::size_t>(count)));
}

std::string mid(std::string_view text, long long position) {
  requirePosition(position, "mid");
  const auto start = static_cast<std::size_t>(position - 1);
  if (start >= text.size()) return {};
  return std::string(text.substr(start));
}

std::string trimTrailingBlanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string blanks(long long count) {
  requireCount(count, "blanks");
  return std::string(static_cast<std::size_t>(count), ' ');
}

}  // namespace pel::text
