// Bytes from a terminal or a pipe, as keys and on the screen: the decoder gives the same keys
// however the bytes arrive in pieces, those keys typed at a prompt leave a line of at most
// 255 bytes and the cursor inside the window, and the screen they leave, and the same bytes
// printed as text, dump in every colour mode within the room the dump reserves.
//
// Input: one byte saying where the bytes are cut into pieces, then the bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/console/backend.h"
#include "core/console/console.h"
#include "core/console/scripted_backend.h"
#include "core/terminal/terminal.h"
#include "fuzz/support/fuzz_input.h"

namespace {

using pel::fuzz::expect;
using pel::terminal::ByteKeyDecoder;

std::vector<std::string> drain(ByteKeyDecoder& decoder, bool inputEnded) {
  std::vector<std::string> keys;
  while (const std::optional<std::string> key = decoder.next(inputEnded)) keys.push_back(*key);
  return keys;
}

std::vector<std::string> keysInOnePiece(std::string_view bytes) {
  ByteKeyDecoder decoder;
  decoder.feed(bytes);
  std::vector<std::string> keys = drain(decoder, false);
  for (std::string& key : drain(decoder, true)) keys.push_back(std::move(key));
  return keys;
}

// Pieces of 1 to `step` bytes, the keys of each piece taken before the next arrives.
std::vector<std::string> keysInPieces(std::string_view bytes, std::size_t step) {
  ByteKeyDecoder decoder;
  std::vector<std::string> keys;
  for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece % step + 1) {
    decoder.feed(bytes.substr(at, piece));
    for (std::string& key : drain(decoder, false)) keys.push_back(std::move(key));
  }
  for (std::string& key : drain(decoder, true)) keys.push_back(std::move(key));
  return keys;
}

void checkDumps(const pel::Screen& screen, std::string_view input) {
  using pel::terminal::ColourMode;
  using pel::terminal::RowsShown;
  for (const std::optional<ColourMode> mode :
       {std::optional<ColourMode>{}, std::optional{ColourMode::sixteen}, std::optional{ColourMode::eight},
        std::optional{ColourMode::monochrome}}) {
    for (const RowsShown rows : {RowsShown::all, RowsShown::upToLastNonBlank}) {
      const std::string dump = pel::terminal::renderScreen(screen, rows, mode);
      expect(dump.size() <= pel::terminal::kMaxScreenDumpBytes, "a dump within its reserved room", input);
      static std::vector<char> buffer(pel::terminal::kMaxScreenDumpBytes);
      const std::size_t written = pel::terminal::renderScreenInto(screen, rows, mode, buffer);
      expect(std::string(buffer.data(), written) == dump, "the signal-safe dump to equal the plain one",
             input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input = pel::fuzz::textOf(data, size);
  const std::size_t step = 1 + data[0] % 8;
  const std::string_view bytes = input.substr(1);

  const std::vector<std::string> keys = keysInOnePiece(bytes);
  expect(keysInPieces(bytes, step) == keys, "the same keys however the bytes arrive", input);
  for (const std::string& key : keys) expect(!key.empty(), "no empty key", input);

  pel::ScriptedBackend backend;
  for (const std::string& key : keys) backend.press(key);
  pel::Console console{backend};
  console.setWindow(17, 25);
  console.setColour(14, 4);
  try {
    for (;;) {
      const std::string line = console.readLine("What date do you want ? ");
      expect(line.size() <= pel::Console::kMaxLineLength, "a typed line of at most 255 bytes", input);
      pel::fuzz::expectCursorInWindow(console.screen(), input);
    }
  } catch (const pel::InputEnded&) {
    // Every key typed.
  }
  pel::fuzz::expectCursorInWindow(console.screen(), input);
  checkDumps(console.screen(), input);

  // The same bytes as text read from a file: every byte is shown as some glyph.
  pel::ScriptedBackend unused;
  pel::Console printed{unused};
  printed.setColour(15, 1);
  printed.print(bytes);
  printed.printLine();
  pel::fuzz::expectCursorInWindow(printed.screen(), input);
  checkDumps(printed.screen(), input);
  return 0;
}
