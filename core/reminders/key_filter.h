#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/reminders/due_rule.h"
#include "core/text/text.h"

// A first look at a reminder line's date key for a scan that wants only a few keys: a day's
// month and day, its day of the month, its weekday. Nearly every line of a file has four digits
// for its key, and hardly any of them names one of those keys; a rule that compares the key can
// hold for none of these lines, whatever their kind. The daily screens ask this of every line
// they scan, so the four characters are compared as they stand, at once, without working out
// their value.
namespace pel::reminder {

class KeyFilter {
 public:
  static constexpr std::size_t kMostKeys = 8;

  // Keys outside 0-9999 are left out: no four digits name them. With more than kMostKeys
  // keys, which no caller needs, every line is left to the rules.
  KeyFilter(std::initializer_list<int> keys) {
    for (const int key : keys) add(key);
  }

  // The keys the rules compare on `day` (dayKeyFor of each kind that looks at its key), and
  // the dated keys of `alsoDated`: the days after it whose one-time lines a summary lists too.
  explicit KeyFilter(const DayKeys& day, std::initializer_list<DayKeys> alsoDated = {}) {
    for (const Kind kind : {Kind::dated, Kind::yearly, Kind::monthly, Kind::weekly})
      add(dayKeyFor(kind, day));
    for (const DayKeys& later : alsoDated) add(dayKeyFor(Kind::dated, later));
  }

  // False only for a line whose characters 1-4 are four digits naming none of the keys (the
  // value keyValue gives such a line is the number they spell), or begin with a character no
  // number starts with while 0 is none of the keys (such a line's key reads 0); true for every
  // other line, which the rules must then read.
  bool mayName(std::string_view line) const {
    if (passesAll_ || line.size() < 4) return true;
    std::uint32_t text = 0;
    std::memcpy(&text, line.data(), sizeof text);
    if (!allDigits(text)) {
      // Four characters that cannot start a number (a marked line's "xx", say) read as 0.
      const char first = line.front();
      const bool mayStartNumber =
          text::isDigit(first) || first == ' ' || first == '+' || first == '-' || first == '.';
      return mayStartNumber || namesZero_;
    }
    for (std::size_t i = 0; i < count_; ++i) {
      if (texts_[i] == text) return true;
    }
    return false;
  }

 private:
  void add(int key) {
    if (key < 0 || key > 9999 || passesAll_) return;
    const char digits[4] = {static_cast<char>('0' + key / 1000), static_cast<char>('0' + key / 100 % 10),
                            static_cast<char>('0' + key / 10 % 10), static_cast<char>('0' + key % 10)};
    std::uint32_t text = 0;
    std::memcpy(&text, digits, sizeof digits);
    for (std::size_t i = 0; i < count_; ++i) {
      if (texts_[i] == text) return;  // the yearly and dated keys of a day are one
    }
    if (count_ == kMostKeys) {
      passesAll_ = true;
      return;
    }
    texts_[count_++] = text;
    if (key == 0) namesZero_ = true;
  }

  // Each byte is a digit when its high half is 3 and adding 6 leaves it so (0x30-0x39); no
  // byte carries into the next, so the order of the bytes in the word does not matter.
  static bool allDigits(std::uint32_t bytes) {
    constexpr std::uint32_t kHighHalves = 0xF0F0F0F0;
    constexpr std::uint32_t kThrees = 0x30303030;
    return (bytes & kHighHalves) == kThrees && ((bytes + 0x06060606) & kHighHalves) == kThrees;
  }

  std::array<std::uint32_t, kMostKeys> texts_{};
  std::size_t count_ = 0;
  bool passesAll_ = false;
  bool namesZero_ = false;
};

}  // namespace pel::reminder
