// The reference for the import's benchmark: what libical itself takes to read a calendar.
// It reads the whole file, has libical parse it into its tree and frees the tree, and prints
// how many events it found (so that the work cannot be left out). Nothing else.
//
//   pel-parse-ics FILE
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pel-parse-ics FILE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "pel-parse-ics: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::ostringstream text;
  text << file.rdbuf();
  icalerror_set_errors_are_fatal(0);
  icalcomponent* const calendar = icalparser_parse_string(text.str().c_str());
  if (calendar == nullptr) {
    std::cerr << "pel-parse-ics: libical could not read " << argv[1] << '\n';
    return 1;
  }
  std::printf("%d events\n", icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT));
  icalcomponent_free(calendar);
  return 0;
}
