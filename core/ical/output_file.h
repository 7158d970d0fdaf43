#pragma once

#include <string>
#include <string_view>

// A file written whole or not at all: the text goes to a new file beside the target (created
// exclusively, never through a link) and is renamed over the target at commit(). Without commit() the new file is removed and the target stays as it was.
namespace pel::ical::detail {

class OutputFile {
 public:
  // Refuses (RuntimeError) a target that exists and is not a regular file.
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view data);
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace pel::ical::detail
