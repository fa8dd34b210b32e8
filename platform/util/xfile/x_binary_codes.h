// The token codes of the binary .x encoding (16-bit little-endian), shared by
// the reader and by whatever writes binary files (the model generator, the
// tests). Names and strings carry a 32-bit length, integers and GUIDs their
// value, integer and float lists a 32-bit count; strings end with a
// semicolon token.
#pragma once

#include <cstdint>

namespace xbin {

enum : uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
};

}  // namespace xbin
