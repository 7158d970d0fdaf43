// The ask field splitting: any typed line either splits into exactly the fields asked for or
// is refused (redo or overflow), and the console's ask, fed the same line as keys, returns
// what the splitting gives or asks again. Any key sequence at all, control keys, Backspace and
// Enter included, leaves the cursor inside the scrolling window.
//
// Input: one byte choosing the fields (count and kinds), one choosing the form and the window,
// then the keys typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/console/backend.h"
#include "core/console/console.h"
#include "core/console/field_split.h"
#include "core/console/scripted_backend.h"
#include "fuzz/support/fuzz_input.h"

namespace {

using pel::FieldKind;
using pel::fuzz::expect;

std::vector<FieldKind> kindsOf(std::uint8_t choice) {
  const int count = 1 + (choice & 3);
  std::vector<FieldKind> kinds;
  for (int i = 0; i < count; ++i)
    kinds.push_back((choice >> (2 + i)) & 1 ? FieldKind::integer : FieldKind::text);
  return kinds;
}

bool sameFields(const std::vector<pel::Field>& a, const std::vector<pel::Field>& b,
                const std::vector<FieldKind>& kinds) {
  if (a.size() != b.size() || a.size() != kinds.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kinds[i] == FieldKind::text ? a[i].text != b[i].text : a[i].integer != b[i].integer) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input = pel::fuzz::textOf(data, size);
  const std::vector<FieldKind> kinds = kindsOf(data[0]);
  const auto form = static_cast<pel::AskForm>(data[1] % 3);
  const bool narrowWindow = (data[1] & 0x80) != 0;
  const std::string_view typed = input.substr(2);

  const pel::field_split::Result split = pel::field_split::split(typed, kinds);
  if (split.outcome == pel::field_split::Outcome::ok) {
    expect(split.fields.size() == kinds.size(), "as many fields as asked for", input);
  }

  pel::ScriptedBackend backend;
  backend.type(typed);
  backend.type("\r");
  pel::Console console{backend};
  if (narrowWindow) {
    console.setWindow(16, 25);
    console.place(25, 70);
  }
  std::vector<pel::Field> asked;
  bool answered = false;
  try {
    asked = console.ask("Fields", form, kinds);
    answered = true;
  } catch (const pel::InputEnded&) {
    // The line was refused and no further line was typed.
  }
  pel::fuzz::expectCursorInWindow(console.screen(), input);
  if (pel::fuzz::typesAsItself(typed)) {
    const bool accepted = split.outcome == pel::field_split::Outcome::ok;
    expect(answered == accepted, "ask to accept exactly the lines the splitting accepts", input);
    if (accepted) expect(sameFields(asked, split.fields, kinds), "ask to return the split fields", input);
  }
  if (answered) expect(asked.size() == kinds.size(), "ask to return as many fields as asked for", input);

  // The whole-line read takes the same keys and never refuses.
  pel::ScriptedBackend lineBackend;
  lineBackend.type(typed);
  lineBackend.type("\r");
  pel::Console lineConsole{lineBackend};
  const std::string line = lineConsole.readLine("Line ");
  expect(line.size() <= pel::Console::kMaxLineLength, "a line no longer than a prompted read takes", input);
  if (pel::fuzz::typesAsItself(typed)) expect(line == typed, "the whole typed line", input);
  pel::fuzz::expectCursorInWindow(lineConsole.screen(), input);
  return 0;
}
