#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The files module's whole interface, for a caller that uses most of it: what each part
// declares is in its own header.
#include "core/files/appends.h"
#include "core/files/backups.h"
#include "core/files/file_lock.h"
#include "core/files/line_list.h"
#include "core/files/rewrites.h"
#include "core/files/temporary_files.h"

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
  // The whole next line without its line end. Reading past the end is error 62.
  std::string readLine();
  // Skips leading blanks; a field that begins with a double quote runs to the next double
  // quote (or the line end), any other to the next comma or the line end, at most 255
  // characters. The next read starts after the comma (or the line end); what follows a
  // closing quote up to the next comma is dropped. A longer field is cut after 255
  // characters and the next read goes on from there. An empty line, or one of blanks only,
  // gives one empty field; leading blanks are never skipped across a line end, and trailing
  // blanks stay in the field. Reading past the end is error 62.
  std::string readField();
  // As readField, without a copy: the view lies in the reader's buffer and stays valid until
  // the next read or close. What a scan of a whole file uses.
  std::string_view readFieldView();
  // Once closed (also by closeAllFiles), every read is error 52.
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

// Every whole line of the file.
std::vector<std::string> readAllLines(const std::string& path);

}  // namespace pel
