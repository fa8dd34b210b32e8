/*
 * Checks the fixed header fields in file order and stores them in an XHeader, stopping at the
 * first bad one with a reason that names its byte offset. XFormatName separately turns a format
 * into a short name for display.
 */
#include "platform/util/xfile/x_header.h"

#include <cstring>

namespace {

bool IsDigits(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

int TwoDigits(const uint8_t* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

const char* XFormatName(XFormat format) {
  switch (format) {
    case XFormat::kText: return "txt";
    case XFormat::kBinary: return "bin";
    case XFormat::kTextZip: return "tzip";
    case XFormat::kBinaryZip: return "bzip";
  }
  return "?";
}

bool ParseXHeader(const uint8_t* data, size_t size, XHeader* out, std::string* reason) {
  if (size == 0) {
    *reason = "byte 0: empty file";
    return false;
  }
  // The fields below are read at fixed offsets up to byte 15 without further bounds checks, so
  // this test must stay ahead of them.
  if (size < kXHeaderSize) {
    *reason = "byte " + std::to_string(size) + ": file ends inside the 16-byte header";
    return false;
  }
  if (std::memcmp(data, "xof ", 4) != 0) {
    *reason = "byte 0: not a .x file (no \"xof \" signature)";
    return false;
  }
  if (!IsDigits(data + 4, 4)) {
    *reason = "byte 4: bad version (expected four digits such as 0303)";
    return false;
  }
  // "0302" gives major 3 and minor 2. TwoDigits relies on the digit check above. Fields are stored
  // as they pass, so a later failure leaves `out` partly filled.
  out->major = TwoDigits(data + 4);
  out->minor = TwoDigits(data + 6);
  static const struct {
    const char* tag;
    XFormat format;
  } kFormats[] = {
      {"txt ", XFormat::kText}, {"bin ", XFormat::kBinary}, {"tzip", XFormat::kTextZip}, {"bzip", XFormat::kBinaryZip}};
  bool known = false;
  for (const auto& f : kFormats)
    if (std::memcmp(data + 8, f.tag, 4) == 0) {
      out->format = f.format;
      known = true;
    }
  if (!known) {
    *reason = "byte 8: unknown format (expected txt, bin, tzip or bzip)";
    return false;
  }
  if (std::memcmp(data + 12, "0032", 4) == 0) {
    out->floatBits = 32;
  } else if (std::memcmp(data + 12, "0064", 4) == 0) {
    out->floatBits = 64;
  } else {
    *reason = "byte 12: bad float size (expected 0032 or 0064)";
    return false;
  }
  return true;
}
