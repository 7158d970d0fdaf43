#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal/terminal.h"

namespace pel::testing {

using Keys = std::vector<std::string>;

// Every key the decoder gives for `bytes` fed at once, the input ending after them.
inline Keys decodeAll(std::string_view bytes) {
  terminal::ByteKeyDecoder decoder;
  decoder.feed(bytes);
  Keys keys;
  while (auto key = decoder.next(true)) keys.push_back(*key);
  return keys;
}

// A row of a key-decoding table: the bytes a terminal sends and the keys they must give.
struct BytesCase {
  std::string name;
  std::string bytes;
  Keys keys;
};

// How a case is named in test listings and failures.
inline void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

}  // namespace pel::testing
