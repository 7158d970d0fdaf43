#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/agenda/agenda_day.h"
#include "core/text/output_charset.h"

namespace pel::agenda {

// A shown text without the separator blank the screens print before the text.
std::string_view textOf(std::string_view shown);

// Writes the listings as they come: one line each ("2026-12-23 Wed Dentist at 3"), or, with
// `json`, one JSON array of {"date", "kind", "text", "line_text", "time", "end"} objects ("text"
// as the screens show it, "line_text" the whole line's text, commas and all, "time" and "end"
// the times the text begins with, "15:00" or null) whose texts are valid UTF-8 (invalid bytes
// replaced by U+FFFD, control characters, C1 controls and bidirectional overrides escaped as
// \uXXXX). The plain lines are in `charset`, the user's terminal's: a glyph that acts on the
// terminal (glyphs::actsOnText) or has no form there shows as U+FFFD, or "?" outside UTF-8. A
// line is the day's part, the same for every line of the day, and the listing's tail. Output
// is buffered; finish() writes what is left (and closes the array).
class AgendaWriter {
 public:
  AgendaWriter(std::ostream& out, bool json, const text::OutputCharset& charset = text::OutputCharset::utf8());
  // The rest of a line after the day's part: the text and the line end, or for JSON the kind
  // and the text to the object's end.
  // `whole` is the line's whole text; "" takes the shown text for it.
  void appendTail(Kind kind, std::string_view shown, std::string_view whole, std::string& out) const;
  void add(const Day& day, Kind kind, std::string_view shown, std::string_view whole = {});
  void addDay(const Day& day, const std::vector<std::string_view>& tails);
  // The same day's lines appended to `chunk` instead, for days assembled apart (on other
  // threads) and written in their order with addAssembled; safe to call from many threads.
  void appendDay(const Day& day, const std::vector<std::string_view>& tails, std::string& chunk) const;
  // Writes a chunk of days appendDay made, after everything written so far.
  void addAssembled(std::string_view chunk);
  void finish();

 private:
  void startDay(const Day& day);
  std::string prefixOf(const Day& day) const;
  void append(std::string_view tail);
  void write(std::string_view bytes);
  void makeRoom(std::size_t size);
  void flush();

  std::ostream& out_;
  bool json_;
  text::OutputCharset charset_;
  bool first_ = true;
  static constexpr std::size_t kSlack = 16;
  // What is held before it goes out, at most kMostRoom bytes (or one longer line): the room
  // grows with what comes, from a page, so that a listing of a few lines takes and clears no
  // more. `room_` bytes and kSlack more, not cleared; the first `used_` are written.
  static constexpr std::size_t kLeastRoom = std::size_t{4} << 10;
  static constexpr std::size_t kMostRoom = std::size_t{1} << 17;
  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = 0;
  std::size_t used_ = 0;
  // What every line of the current day starts with, made once a day.
  CalendarDate prefixDate_;
  std::string prefix_;
};

// A JSON string literal of `text`, quotes included, as AgendaWriter writes it.
std::string jsonString(std::string_view text);
}  // namespace pel::agenda
