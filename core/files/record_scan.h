#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One pass over a whole reminder file, giving the records TextFileReader::readField gives one
// after another - the same texts, in the same order - at nearly the speed of reading the file.
// The daily displays judge each record by its first nine characters, and in a large file
// hardly any of them is due, so the caller first sees only those characters and the whole
// record is made only for the few it asks for. A line without commas or quotes, not longer
// than a field and not starting with a blank is one record, the line itself, and is settled
// from its first bytes; only other lines go through the full field split. Lines are found
// sixteen bytes at a time in large reads, and no memory is taken per line. A line longer than
// the read buffer is split as it streams past, so memory stays bounded whatever the file holds.
namespace pel {

class RecordScan {
 public:
  // Sees a record's first nine characters (the whole record when it is shorter) and tells
  // whether the record is wanted.
  using Wanted = std::function<bool(std::string_view firstCharacters)>;
  // Takes a wanted record; the view is valid during the call only.
  using Take = std::function<void(std::string_view record)>;
  // The same with the rest of the record's line from the record's first character on (inside
  // an opening quote), commas and all: what a reader of the whole line sees, however long the
  // line (a wanted record's line longer than the read buffer is read on to its end, once for
  // the line; past 256 MiB of such lines in one scan, a line is given as far as the buffer
  // holds it).
  using TakeWithLine = std::function<void(std::string_view record, std::string_view restOfLine)>;

  // Opens the file for reading; a missing file is RuntimeError 53.
  explicit RecordScan(const std::string& path);
  ~RecordScan();
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  // Reads the file from where it stands to its end. What `take` throws ends the scan; the file
  // is closed when the object goes. A read failure is a RuntimeError with the system's reason.
  void forEach(const Wanted& wanted, const Take& take);

  // A run of whole lines of the file, from byte `begin` to before `end` (or the file's end).
  struct Part {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  // The file cut into at most `count` parts of about the same size, each starting a line: in
  // order, they give the records forEach gives, one part after another. Fewer parts for a
  // file with few lines.
  std::vector<Part> parts(std::size_t count) const;
  // The records of one part, as forEach gives them; parts may be read at the same time from
  // threads of their own.
  void forEachIn(const Part& part, const Wanted& wanted, const Take& take) const;
  void forEachIn(const Part& part, const Wanted& wanted, const TakeWithLine& take) const;

 private:
  // `withLines`: the taker looks at the rest of the line, which is then made whole.
  void scan(const Wanted& wanted, const TakeWithLine& take, const Part* part, bool withLines) const;
  std::string path_;
  int fd_ = -1;
};

}  // namespace pel
