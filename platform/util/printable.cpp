/*
 * Copies printable ASCII and accepted UTF-8 sequences whole, and escapes any other byte on its
 * own, so after a broken sequence the scan resumes at the very next byte.
 */
#include "platform/util/printable.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at the start of `s` that encodes
// a printable character (not U+0080..U+009F); 0 when there is none.
size_t PrintableSequence(std::string_view s) {
  // `s` must not be empty, as its first byte is read unconditionally.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  size_t n = 0;
  uint32_t min = 0, cp = 0;
  // C0 and C1 could only begin overlong forms, and F5 upward would exceed U+10FFFF, so neither is
  // accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2, min = 0x80, cp = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3, min = 0x800, cp = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4, min = 0x10000, cp = lead & 0x07;
  else
    return 0;
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
  const bool valid = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  return valid && !(cp >= 0x80 && cp <= 0x9F) ? n : 0;
}

}  // namespace

std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t n = PrintableSequence(text.substr(i)); n > 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    if (c == '\n') {
      out += "\\n";
    } else {
      // Two hex digits, high half first: byte 0x1B becomes \x1B.
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
    ++i;
  }
  return out;
}
