/*
 * Writes binary .x data token by token and wraps the readers for short use in tests. Writer calls
 * append to one body and return the writer, so chained calls follow file order, and File() puts
 * the header in front. Neither order nor matching braces are checked, so broken files can be
 * written too.
 */
#include "tests/xfile/x_test_util.h"

#include <cstring>

#include "keyframe_mesh/model/xfile_binary.h"
#include "platform/util/xfile/x_binary_codes.h"

XBinWriter::XBinWriter(int floatBits) : floatBits_(floatBits) {}

void XBinWriter::U16(uint32_t v) {
  body_.push_back(char(v & 0xFF));
  body_.push_back(char(v >> 8 & 0xFF));
}

// Low half first, and U16 writes the low byte first, so 0x01020304 becomes 04 03 02 01.
void XBinWriter::U32(uint32_t v) {
  U16(v & 0xFFFF);
  U16(v >> 16);
}

XBinWriter& XBinWriter::Code(uint16_t code) {
  U16(code);
  return *this;
}

XBinWriter& XBinWriter::Name(const std::string& name) {
  U16(xbin::kName);
  U32(uint32_t(name.size()));
  body_ += name;
  return *this;
}

XBinWriter& XBinWriter::String(const std::string& text) {
  U16(xbin::kString);
  U32(uint32_t(text.size()));
  body_ += text;
  U16(xbin::kSemicolon);
  return *this;
}

XBinWriter& XBinWriter::Integer(uint32_t value) {
  U16(xbin::kInteger);
  U32(value);
  return *this;
}

XBinWriter& XBinWriter::Ints(std::initializer_list<uint32_t> values) {
  U16(xbin::kIntegerList);
  U32(uint32_t(values.size()));
  for (uint32_t v : values) U32(v);
  return *this;
}

XBinWriter& XBinWriter::Floats(std::initializer_list<double> values) {
  U16(xbin::kFloatList);
  U32(uint32_t(values.size()));
  for (double v : values) {
    char bytes[8];
    // Any size but 64 is written as 32-bit floats, and File() makes the same choice for the
    // header, so the two agree.
    if (floatBits_ == 64) {
      std::memcpy(bytes, &v, 8);
      body_.append(bytes, 8);
    } else {
      const float f = float(v);
      std::memcpy(bytes, &f, 4);
      body_.append(bytes, 4);
    }
  }
  return *this;
}

std::string XBinWriter::File() const {
  return std::string("xof 0303bin ") + (floatBits_ == 64 ? "0064" : "0032") + body_;
}

// The model generator's compressor: one writer of the compressed forms.
std::string CompressX(const std::string& plainFile, size_t blockSize) { return CompressXFile(plainFile, blockSize); }

XReadResult ReadX(const std::string& bytes) {
  XReadResult r;
  r.ok = ReadXMesh(bytes.data(), bytes.size(), &r.mesh, &r.reason);
  return r;
}

float VertexFloat(const XMesh& mesh, uint32_t v, uint32_t offset) {
  float f;
  // Copies the bytes because vertices is a byte buffer; the offset must leave four bytes within
  // the vertex.
  std::memcpy(&f, &mesh.vertices.at(size_t(v) * mesh.stride + offset), 4);
  return f;
}
