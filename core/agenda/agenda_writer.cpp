#include "core/agenda/agenda_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/reminders/reminder_time.h"
#include "core/text/glyphs.h"

namespace pel::agenda {
namespace {

constexpr std::size_t kPlainPrefixSize = 15;  // "2026-12-23 Wed "
constexpr std::array<std::string_view, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `rest`, or 0 when it is none;
// `prefix` is then the length of its longest well-formed beginning (at least 1), which is
// replaced by one U+FFFD as a whole, so that a cut sequence costs one replacement.
std::size_t utf8SequenceLength(std::string_view rest, std::size_t& prefix) {
  const auto byte = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char lead = byte(0);
  prefix = 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= rest.size()) return 0;
    const unsigned char next = byte(i);
    const unsigned char from = i == 1 ? low : 0x80;
    const unsigned char to = i == 1 ? high : 0xBF;
    if (next < from || next > to) return 0;
    prefix = i + 1;
  }
  return length;
}

// The code point of one well-formed UTF-8 sequence of two to four bytes.
char32_t codePointOf(std::string_view sequence) {
  const auto byte = [&sequence](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
  char32_t code = byte(0) & (sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t prefix = 1;
      const std::size_t length = utf8SequenceLength(text.substr(i), prefix);
      if (length == 0) {
        out += kReplacement;
        i += prefix;
        continue;
      }
      // A C1 control or a bidirectional override stays in the text, escaped: printed raw on a
      // terminal it would act on it.
      const char32_t code = codePointOf(text.substr(i, length));
      if (glyphs::actsOnText(code)) {
        out += "\\u";
        for (const int shift : {12, 8, 4, 0}) out += kHex[(code >> shift) & 0xF];
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace

namespace {

// The text as the screens show it: a control byte, or a byte that is no part of a UTF-8
// character, as the glyph code page 437 gives it, in the terminal's character set, so that
// nothing of a reminder can act on the terminal the listing is read on.
void appendShownText(std::string& out, std::string_view text, const text::OutputCharset& charset) {
  const std::string_view replacement = charset.isUtf8() ? kReplacement : "?";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += text[i++];
      continue;
    }
    const glyphs::Decoded cell = glyphs::decodeAt(text, i);
    charset.append(out, cell.glyph, replacement);
    i += cell.length;
  }
}

}  // namespace

std::string_view textOf(std::string_view shown) {
  std::string_view text = shown;
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

AgendaWriter::AgendaWriter(std::ostream& out, bool json, const text::OutputCharset& charset)
    : out_(out), json_(json), charset_(charset) {
  if (json_) write("[");
}

void AgendaWriter::appendTail(Kind kind, std::string_view shown, std::string_view whole,
                              std::string& out) const {
  if (json_) {
    out += kindName(kind);
    out += "\", \"text\": ";
    appendJsonString(out, textOf(shown));
    out += ", \"line_text\": ";
    appendJsonString(out, textOf(whole.empty() ? shown : whole));
    const std::optional<reminder::Timing> timing = reminder::timingOf(textOf(shown));
    const auto appendClock = [&out](std::optional<int> minutes) {
      if (minutes) {
        out += '"';
        out += reminder::clockText(*minutes);
        out += '"';
      } else {
        out += "null";
      }
    };
    out += ", \"time\": ";
    appendClock(timing ? std::optional<int>(timing->start) : std::nullopt);
    out += ", \"end\": ";
    appendClock(timing ? timing->end : std::nullopt);
    out += '}';
  } else {
    appendShownText(out, textOf(shown), charset_);
    out += '\n';
  }
}

std::string AgendaWriter::prefixOf(const Day& day) const {
  if (json_) return "{\"date\": \"" + isoDate(day.date) + "\", \"kind\": \"";
  return isoDate(day.date) + " " + std::string(kWeekdays[static_cast<std::size_t>(day.weekday)]) + " ";
}

void AgendaWriter::startDay(const Day& day) {
  if (!prefix_.empty() && day.date == prefixDate_) return;
  prefixDate_ = day.date;
  prefix_ = prefixOf(day);
}

void AgendaWriter::flush() {
  if (used_ > 0) out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

// Room for `size` more bytes after the `used_` held: the buffer doubles while it is smaller
// than kMostRoom (keeping what it holds), and past that what it holds is written first.
void AgendaWriter::makeRoom(std::size_t size) {
  if (used_ + size <= room_) return;
  if (room_ < kMostRoom) {
    std::size_t room = std::max(room_, kLeastRoom);
    while (room < used_ + size && room < kMostRoom) room *= 2;
    if (used_ + size <= room) {
      auto larger = std::make_unique_for_overwrite<char[]>(room + kSlack);
      if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
      buffer_ = std::move(larger);
      room_ = room;
      return;
    }
  }
  flush();
  if (size > room_) {
    room_ = std::max(size, room_);
    buffer_ = std::make_unique_for_overwrite<char[]>(room_ + kSlack);
  }
}

void AgendaWriter::write(std::string_view bytes) {
  makeRoom(bytes.size());
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

// The hot path of a long agenda: one line is the day's part and the listing's tail, copied
// into the buffer without the checks and calls of appending to a string piece by piece. The
// buffer keeps kSlack bytes beyond its room, so that a plain line's day part (15 bytes) goes
// in as one fixed 16-byte copy, the byte too many being overwritten by the tail.
void AgendaWriter::append(std::string_view tail) {
  const std::string_view separator = !json_ ? "" : first_ ? "\n" : ",\n";
  first_ = false;
  const std::size_t size = separator.size() + prefix_.size() + tail.size();
  makeRoom(size);
  char* to = buffer_.get() + used_;
  if (!separator.empty()) {
    std::memcpy(to, separator.data(), separator.size());
    to += separator.size();
  }
  if (prefix_.size() == kPlainPrefixSize) {
    std::memcpy(to, prefix_.data(), kPlainPrefixSize + 1);  // the prefix keeps its terminating NUL
  } else {
    std::memcpy(to, prefix_.data(), prefix_.size());
  }
  to += prefix_.size();
  std::memcpy(to, tail.data(), tail.size());
  used_ += size;
}

void AgendaWriter::add(const Day& day, Kind kind, std::string_view shown, std::string_view whole) {
  startDay(day);
  std::string tail;
  appendTail(kind, shown, whole, tail);
  append(tail);
}

void AgendaWriter::addDay(const Day& day, const std::vector<std::string_view>& tails) {
  startDay(day);
  for (const std::string_view tail : tails) append(tail);
}

// A JSON chunk puts ",\n" before each of its objects, as it cannot know whether one came
// before it; the first object of the array drops the comma when the chunk is written.
void AgendaWriter::appendDay(const Day& day, const std::vector<std::string_view>& tails,
                             std::string& chunk) const {
  if (tails.empty()) return;
  const std::string prefix = prefixOf(day);
  const std::string_view separator = json_ ? ",\n" : "";
  std::size_t size = tails.size() * (separator.size() + prefix.size());
  for (const std::string_view tail : tails) size += tail.size();
  const std::size_t start = chunk.size();
  chunk.resize(start + size);
  char* to = chunk.data() + start;
  for (const std::string_view tail : tails) {
    std::memcpy(to, separator.data(), separator.size());
    to += separator.size();
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes of a line, no C string
    std::memcpy(to, prefix.data(), prefix.size());
    to += prefix.size();
    std::memcpy(to, tail.data(), tail.size());
    to += tail.size();
  }
}

void AgendaWriter::addAssembled(std::string_view chunk) {
  if (chunk.empty()) return;
  if (json_ && first_) chunk.remove_prefix(1);
  first_ = false;
  flush();
  out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

void AgendaWriter::finish() {
  if (json_) write(first_ ? "]\n" : "\n]\n");
  flush();
  out_.flush();
}

}  // namespace pel::agenda
