#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Sequential text files. Lines are written ending with CR LF; reading accepts CR LF and LF
// (a lone CR inside a line is data). NUL and bytes 128-255 are data and pass unchanged.
// Failures raise RuntimeError with the file name and the system's reason (53 for a missing
// file opened for reading).
namespace pel {

class TextFileReader {
 public:
  explicit TextFileReader(std::string path);  // open for reading
  ~TextFileReader();
  TextFileReader(TextFileReader&&) noexcept;
  TextFileReader& operator=(TextFileReader&&) noexcept;

  bool atEnd();
  // The whole next line without its line end.
  std::string readLine();
  // Skips leading blanks; a field that begins with a double quote runs to the next double
  // quote, any other to the next comma or the line end, at most 255 characters. The next
  // read starts after the comma (or the line end).
  std::string readField();
  void close();
  const std::string& path() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The number of files open now, and closing them all: what a program calls after an
// abandoned operation left a file open.
int openFileCount();
void closeAllFiles();

// Opens for appending (creating the file when missing), writes `line` and its line end, and
// closes, under a short advisory lock.
void appendLine(const std::string& path, std::string_view line);
// Creates the file holding `line` alone; leaves an existing file untouched. Returns whether
// it created it.
bool createWithLine(const std::string& path, std::string_view line);
// Replaces the file's content with `lines` atomically: a temporary file beside it, flushed to
// disk, renamed over it, keeping its permissions (through a symbolic link to its target).
// On any failure the file stays exactly as it was.
void rewriteLines(const std::string& path, const std::vector<std::string>& lines);
// Every whole line of the file.
std::vector<std::string> readAllLines(const std::string& path);

}  // namespace pel
