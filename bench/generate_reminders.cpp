// pel-generate: writes a realistic reminder file of a given number of lines.
//
//   pel-generate [--lines N] [--seed S] [--mix everyday|lifetime|paged|crowded] [FILE]
//
// Without FILE the lines go to standard output. The same N, S and mix always give the same
// bytes; reminder_generator.h tells what each mix holds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/reminder_generator.h"

namespace {

// Turns the command line into a line count, a seed and a mix, then has one ReminderGenerator
// produce the lines block by block and writes each block to the file or standard output. The
// options are all read before the output is opened, so a usage error leaves an existing file
// untouched. Exit status is 2 for bad usage and 1 for a failed open or write.
constexpr std::uint64_t kDefaultLines = 1'000'000;
// Bounds the memory used: only one block of text is held at a time, whatever N is.
constexpr std::uint64_t kLinesPerWrite = 10'000;

int usage() {
  std::cerr << "usage: pel-generate [--lines N] [--seed S] [--mix everyday|lifetime|paged|crowded] [FILE]\n";
  return 2;
}

bool parseCount(const char* text, std::uint64_t& value) {
  const std::string_view digits(text);
  // Signs, blanks and empty text are refused before value is touched, so the caller's default
  // survives.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  value = 0;
  // "307" builds up as 3, 30, 307.
  for (const char digit : digits) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t lines = kDefaultLines;
  std::uint64_t seed = 1;
  pel::bench::Mix mix = pel::bench::Mix::everyday;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    // An option given last, without its value, matches no branch and ends in usage().
    if (argument == "--mix" && i + 1 < argc) {
      const std::string_view name(argv[++i]);
      if (name == "everyday") {
        mix = pel::bench::Mix::everyday;
      } else if (name == "lifetime") {
        mix = pel::bench::Mix::lifetime;
      } else if (name == "paged") {
        mix = pel::bench::Mix::paged;
      } else if (name == "crowded") {
        mix = pel::bench::Mix::crowded;
      } else {
        return usage();
      }
    } else if ((argument == "--lines" || argument == "--seed") && i + 1 < argc) {
      if (!parseCount(argv[++i], argument == "--lines" ? lines : seed)) return usage();
    } else if (!argument.starts_with("-") && path == nullptr) {
      path = argv[i];
    } else {
      return usage();
    }
  }

  // Binary mode keeps the generator's CR LF line ends as they are on every platform.
  std::FILE* out = path == nullptr ? stdout : std::fopen(path, "wb");
  if (out == nullptr) {
    std::cerr << "pel-generate: " << path << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  pel::bench::ReminderGenerator generator(seed, mix);
  // 25,000 lines go out as 10,000, 10,000 and 5,000. The generator's state carries over between
  // blocks, so the block size does not affect the bytes.
  for (std::uint64_t done = 0; done < lines; done += kLinesPerWrite) {
    const std::string block = generator.lines(std::min(kLinesPerWrite, lines - done));
    if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) break;
  }
  // Read before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(out) != 0;
  if ((out != stdout && std::fclose(out) != 0) || failed || std::fflush(stdout) != 0) {
    std::cerr << "pel-generate: " << (path == nullptr ? "standard output" : path) << ": "
              << std::strerror(errno) << '\n';
    return 1;
  }
  return 0;
}
