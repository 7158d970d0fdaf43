// The field read and the whole-line read of a reminder file made from the input: every read
// moves on (no hang), a field is at most 255 characters, reading gives the same across the
// reader's block boundary as within a block, the daily displays' record scan gives exactly the
// fields read (judging each by its first nine characters), a rewrite reads back as the lines
// it was given, and an append adds exactly one line after the ones already there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/record_scan.h"
#include "core/files/text_file.h"
#include "fuzz/support/fuzz_input.h"

namespace {

using pel::fuzz::expect;

// The reader fills its buffer 64 KiB at a time; a first line this long puts the input across
// the first block's end.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
constexpr std::size_t kMaxFieldLength = 255;

std::vector<std::string> fieldsOf(const std::string& path, std::string_view input) {
  pel::TextFileReader reader{path};
  std::vector<std::string> fields;
  const std::size_t bound = std::filesystem::file_size(path) + 1;
  while (!reader.atEnd()) {
    fields.push_back(reader.readField());
    expect(fields.back().size() <= kMaxFieldLength, "a field of at most 255 characters", input);
    expect(fields.back().find('\n') == std::string::npos, "no line end inside a field", input);
    expect(fields.size() <= bound, "every field read to move on", input);
  }
  return fields;
}

std::vector<std::string> linesOf(const std::string& path, std::string_view input) {
  pel::TextFileReader reader{path};
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  while (!reader.atEnd()) {
    lines.push_back(reader.readLine());
    bytes += lines.back().size() + 1;
    expect(lines.back().find('\n') == std::string::npos, "no line end inside a line", input);
  }
  expect(bytes <= std::filesystem::file_size(path) + 1, "the lines to hold no more than the file", input);
  return lines;
}

// The records the scan takes, with every one wanted, after checking that each was judged by
// its own first nine characters.
std::vector<std::string> recordsOf(const std::string& path, std::string_view input) {
  pel::RecordScan scan{path};
  std::vector<std::string> records;
  std::string judged;
  scan.forEach(
      [&](std::string_view start) {
        judged = start;
        return true;
      },
      [&](std::string_view record) {
        expect(record.substr(0, 9) == judged, "a record judged by its first nine characters", input);
        records.emplace_back(record);
      });
  return records;
}

template <typename T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A line that fills the reader's first block all but a few bytes, and what it reads as. How
// many bytes are left varies with the input's size, so that the boundary falls at different
// places within it.
struct Filler {
  std::string content;
  std::vector<std::string> fields;
  std::vector<std::string> lines;
};

const Filler& fillerFor(std::size_t inputSize) {
  static const std::vector<Filler> fillers = [] {
    std::vector<Filler> made;
    for (std::size_t left = 2; left < 7; ++left) {
      Filler filler{std::string(kBlockSize - left, 'x') + "\r\n", {}, {}};
      pel::fuzz::writeBytes("filler", filler.content);
      filler.fields = fieldsOf("filler", "the filler line");
      filler.lines = linesOf("filler", "the filler line");
      made.push_back(std::move(filler));
    }
    return made;
  }();
  return fillers[inputSize % fillers.size()];
}

// The purge's whole-file load gives the lines the line reads give, and its rewrite, with some
// lines dropped or replaced as the input's own bytes choose, leaves exactly the lines kept.
void checkLineList(std::string_view input, const std::vector<std::string>& lines) {
  const pel::LineList loaded = pel::LineList::load("input");
  expect(loaded.loaded() == input, "the loaded block to hold the file's bytes", input);
  expect(loaded.size() == lines.size(), "the line list to hold as many lines as the reads give", input);
  if (loaded.size() != lines.size()) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    expect(loaded[i] == lines[i], "each listed line to be the line read", input);
    expect(loaded.loadedLine(i) == lines[i], "each loaded line to be the line read", input);
  }

  pel::rewriteLineList("listed", loaded);
  expect(pel::readAllLines("listed") == lines, "an unchanged line list to rewrite the same lines", input);

  pel::LineList changed = pel::LineList::load("input");
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto choice = static_cast<unsigned char>(lines[i].empty() ? 0 : lines[i].front()) % 3;
    if (choice == 1) {
      changed.drop(i);
      expect(changed.dropped(i), "a dropped line to say so", input);
    } else if (choice == 2) {
      changed.replace(i, "retyped " + std::to_string(i));
      kept.push_back("retyped " + std::to_string(i));
    } else {
      kept.push_back(lines[i]);
    }
  }
  pel::rewriteLineList("listed", changed);
  expect(pel::readAllLines("listed") == kept, "a changed line list to rewrite exactly the lines kept", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pel::fuzz::InWorkDirectory inWorkDirectory;
  const std::string_view input = pel::fuzz::textOf(data, size);

  pel::fuzz::writeBytes("input", input);
  const std::vector<std::string> fields = fieldsOf("input", input);
  const std::vector<std::string> lines = linesOf("input", input);
  expect(pel::readAllLines("input") == lines, "readAllLines to give the lines read one by one", input);
  expect(pel::openFileCount() == 0, "every reader closed", input);
  expect(recordsOf("input", input) == fields, "the record scan to give the fields read", input);

  // The same input behind a line that fills the reader's first block all but a few bytes.
  const Filler& filler = fillerFor(size);
  pel::fuzz::writeBytes("straddled", filler.content + std::string{input});
  expect(fieldsOf("straddled", input) == joined(filler.fields, fields),
         "the fields across the block boundary to be the fields within one block", input);
  expect(linesOf("straddled", input) == joined(filler.lines, lines),
         "the lines across the block boundary to be the lines within one block", input);
  expect(recordsOf("straddled", input) == joined(filler.fields, fields),
         "the record scan to give the fields read behind a long line", input);

  checkLineList(input, lines);

  // A rewrite keeps every line as it was read, and an append adds exactly one line.
  pel::rewriteLines("rewritten", lines);
  expect(pel::readAllLines("rewritten") == lines, "a rewrite to read back as the lines written", input);
  const std::string added = "0101 YEAR added";
  pel::appendLine("input", added);
  expect(pel::readAllLines("input") == joined(lines, {added}), "an append to add exactly one line", input);
  return 0;
}
