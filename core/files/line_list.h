#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

namespace detail {

// Memory for one large block, mapped straight from the system (in huge pages where it allows)
// and handed back as soon as the block goes: a large file is read into it with few page faults.
class LargeBlock {
 public:
  LargeBlock() = default;
  explicit LargeBlock(std::size_t bytes);
  ~LargeBlock();
  LargeBlock(LargeBlock&& other) noexcept;
  LargeBlock& operator=(LargeBlock&& other) noexcept;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace detail

// A whole file held as one block with the start of each line, split as readLine splits it:
// what the purge walks and rewrites. Holding a million lines costs the file's size and one
// offset each, not a string per line. A line can be replaced (an edit, a mark in front) or
// dropped; rewriteLines writes every other line back from the block.
class LineList {
 public:
  // Reads the whole file; a missing file is error 53.
  static LineList load(const std::string& path);

  std::size_t size() const { return lineCount_; }
  // Line `index` (from 0) without its line end, as it stands now; a dropped line gives the line
  // as it was read. The view stays valid until the line is next replaced.
  std::string_view operator[](std::size_t index) const {
    // Walks go forward and change few lines, so most lines lie beyond the last change.
    if (changes_.empty() || index > lastChange_) return loadedLine(index);
    return changedLine(index);
  }
  void replace(std::size_t index, std::string text);
  void drop(std::size_t index);
  bool dropped(std::size_t index) const;

  // The file's bytes as they were read, and its permission bits then.
  std::string_view loaded() const { return {content_.data(), contentSize_}; }
  unsigned loadedMode() const { return loadedMode_; }
  // Line `index` as it was read, without its line end, and whether that end was CR LF (the
  // last line may have no line end at all).
  std::string_view loadedLine(std::size_t index) const {
    const char* const begin = content_.data();
    const std::size_t lineStart = start(index);
    std::size_t stop = start(index + 1);
    // A line feed ends the line, and a carriage return just before it belongs to the line end;
    // a carriage return anywhere else is data.
    if (stop > lineStart && begin[stop - 1] == '\n') {
      --stop;
      if (stop > lineStart && begin[stop - 1] == '\r') --stop;
    }
    return {begin + lineStart, stop - lineStart};
  }
  bool endsWithCrLf(std::size_t index) const;
  // Whether every line as read ends with CR LF, so that the loaded bytes between two changed
  // lines are those lines exactly as a rewrite writes them.
  bool allEndWithCrLf() const { return allEndWithCrLf_; }
  // Replaced and dropped lines by index; a dropped line has no text.
  const std::map<std::size_t, std::optional<std::string>>& changes() const { return changes_; }

 private:
  LineList() = default;

  // Offsets take four bytes each while the file is below 4 GiB, eight beyond.
  std::size_t start(std::size_t index) const {
    if (wideStarts_) return reinterpret_cast<const std::uint64_t*>(starts_.data())[index];
    return reinterpret_cast<const std::uint32_t*>(starts_.data())[index];
  }
  std::string_view changedLine(std::size_t index) const;

  detail::LargeBlock content_;
  std::size_t contentSize_ = 0;
  unsigned loadedMode_ = 0600;
  detail::LargeBlock starts_;  // where each line starts, then the content's end
  bool wideStarts_ = false;
  bool allEndWithCrLf_ = true;
  std::size_t lineCount_ = 0;
  std::size_t lastChange_ = 0;  // the highest changed index, while there are changes
  std::map<std::size_t, std::optional<std::string>> changes_;
};

}  // namespace pel
