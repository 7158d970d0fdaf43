/*
 * Encodes code points as UTF-8 and judges whether a byte string begins with a whole multi-byte
 * sequence or is the start of one cut short. Both judgements take the length and second-byte range
 * from the lead byte, then count how many bytes fit; malformed input satisfies neither.
 */
#include "core/terminal/detail.h"

namespace pel::terminal::detail {
namespace {

struct Lead {
  std::size_t length = 0;  // 0: not a lead byte
  unsigned char low = 0x80;
  unsigned char high = 0xbf;  // the range allowed for the second byte
};

// The ranges of well-formed sequences (no overlong forms, no surrogates, nothing above
// U+10FFFF), as in the Unicode standard's table of well-formed byte sequences.
Lead leadOf(unsigned char byte) noexcept {
  if (byte >= 0xc2 && byte <= 0xdf) return {2};
  if (byte == 0xe0) return {3, 0xa0, 0xbf};
  // Must come before the wider E1-EF test, which would otherwise accept ED A0 80, an encoded
  // surrogate.
  if (byte == 0xed) return {3, 0x80, 0x9f};
  if (byte >= 0xe1 && byte <= 0xef) return {3};
  if (byte == 0xf0) return {4, 0x90, 0xbf};
  if (byte >= 0xf1 && byte <= 0xf3) return {4};
  if (byte == 0xf4) return {4, 0x80, 0x8f};
  return {};
}

// How many bytes of a sequence are well-formed so far.
std::size_t wellFormedPrefix(std::string_view bytes, const Lead& lead) noexcept {
  // The lead byte counts as matched, since the caller has already looked it up.
  std::size_t count = 1;
  while (count < lead.length && count < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[count]);
    const unsigned char low = count == 1 ? lead.low : 0x80;
    const unsigned char high = count == 1 ? lead.high : 0xbf;
    if (byte < low || byte > high) break;
    ++count;
  }
  return count;
}

}  // namespace

std::size_t encodeUtf8(char32_t codePoint, std::span<char, 4> out) noexcept {
  const auto value = static_cast<std::uint32_t>(codePoint);
  if (value < 0x80) {
    out[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    out[0] = static_cast<char>(0xc0 | (value >> 6));
    out[1] = static_cast<char>(0x80 | (value & 0x3f));
    return 2;
  }
  // Returning 0 leaves out untouched, so callers must check the length before using the bytes.
  if (value >= 0xd800 && value <= 0xdfff) return 0;
  if (value < 0x10000) {
    out[0] = static_cast<char>(0xe0 | (value >> 12));
    out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (value & 0x3f));
    return 3;
  }
  if (value > 0x10ffff) return 0;
  out[0] = static_cast<char>(0xf0 | (value >> 18));
  out[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3f));
  out[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3f));
  out[3] = static_cast<char>(0x80 | (value & 0x3f));
  return 4;
}

std::size_t utf8SequenceLength(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  const Lead lead = leadOf(static_cast<unsigned char>(bytes[0]));
  // ASCII bytes have no entry in leadOf either, so "A" gives 0 just as a stray continuation byte
  // does; 0 alone does not mean malformed.
  if (lead.length == 0) return 0;
  return wellFormedPrefix(bytes, lead) == lead.length ? lead.length : 0;
}

bool utf8MayContinue(std::string_view bytes) noexcept {
  if (bytes.empty()) return false;
  const Lead lead = leadOf(static_cast<unsigned char>(bytes[0]));
  // E2 82 may continue: three bytes are promised and both present ones fit. E2 41 may not, because
  // only the lead fits.
  return lead.length > bytes.size() && wellFormedPrefix(bytes, lead) == bytes.size();
}

}  // namespace pel::terminal::detail
