// Names from files printed as one line of text: what is escaped and what is kept.
#include <gtest/gtest.h>

#include "platform/util/printable.h"

namespace {

// Bytes are judged as UTF-8 sequences: E2 82 AC is kept whole, while E2 82 alone is escaped byte
// by byte. C2 9B is well formed but still escaped, because it encodes the control U+009B.
// Backslashes are not doubled, so a name holding a literal \n prints the same as one holding a
// newline.
TEST(Printable, EscapesWhatATerminalWouldObeyAndKeepsText) {
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain", "wood.bmp", "wood.bmp"},
      {"backslashes stay", "tex\\wood.bmp", "tex\\wood.bmp"},
      {"newline", "a\nvertices: 9", "a\\nvertices: 9"},
      {"escape sequence", "\x1b[2J", "\\x1B[2J"},
      {"carriage return, tab, DEL", "\r\t\x7f", "\\x0D\\x09\\x7F"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
      {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
      {"C1 control in UTF-8",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"lone C1 byte",
       "\x9B"
       "2J",
       "\\x9B2J"},
      {"cut sequence", "\xE2\x82", "\\xE2\\x82"},
      {"overlong", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.name;
}

}  // namespace
