// The 16-byte .x file header: "xof ", version, format, float size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/util/xfile/x_mesh.h"

constexpr size_t kXHeaderSize = 16;

struct XHeader {
  int major = 0, minor = 0;
  XFormat format = XFormat::kText;
  int floatBits = 32;
};

// False with a reason when the bytes do not start with a header we read.
bool ParseXHeader(const uint8_t* data, size_t size, XHeader* out, std::string* reason);
