#include "tests/xfile/x_test_util.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

XBinWriter::XBinWriter(int floatBits) : floatBits_(floatBits) {}

void XBinWriter::U16(uint32_t v) {
  body_.push_back(char(v & 0xFF));
  body_.push_back(char(v >> 8 & 0xFF));
}

void XBinWriter::U32(uint32_t v) {
  U16(v & 0xFFFF);
  U16(v >> 16);
}

XBinWriter& XBinWriter::Code(uint16_t code) {
  U16(code);
  return *this;
}

XBinWriter& XBinWriter::Name(const std::string& name) {
  U16(1);
  U32(uint32_t(name.size()));
  body_ += name;
  return *this;
}

XBinWriter& XBinWriter::String(const std::string& text) {
  U16(2);
  U32(uint32_t(text.size()));
  body_ += text;
  U16(20);
  return *this;
}

XBinWriter& XBinWriter::Integer(uint32_t value) {
  U16(3);
  U32(value);
  return *this;
}

XBinWriter& XBinWriter::Ints(std::initializer_list<uint32_t> values) {
  U16(6);
  U32(uint32_t(values.size()));
  for (uint32_t v : values) U32(v);
  return *this;
}

XBinWriter& XBinWriter::Floats(std::initializer_list<double> values) {
  U16(7);
  U32(uint32_t(values.size()));
  for (double v : values) {
    char bytes[8];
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

std::string XBinWriter::File() const { return std::string("xof 0303bin ") + (floatBits_ == 64 ? "0064" : "0032") + body_; }

namespace {

void PutU16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char(v >> 8 & 0xFF));
}

std::string Deflate(const std::string& in, const std::string& dictionary) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  if (!dictionary.empty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), uInt(dictionary.size()));
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string CompressX(const std::string& plainFile, size_t blockSize) {
  std::string out = plainFile.substr(0, 16);
  out.replace(8, 4, plainFile.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip");
  const std::string body = plainFile.substr(16);
  const uint32_t total = uint32_t(body.size() + 16);
  PutU16(&out, total & 0xFFFF);
  PutU16(&out, total >> 16);
  for (size_t at = 0; at < body.size(); at += blockSize) {
    const std::string block = body.substr(at, blockSize);
    const size_t from = at > 32768 ? at - 32768 : 0;
    const std::string packed = Deflate(block, body.substr(from, at - from));
    PutU16(&out, uint32_t(block.size()));
    PutU16(&out, uint32_t(packed.size() + 2));
    out += "CK" + packed;
  }
  return out;
}

XReadResult ReadX(const std::string& bytes) {
  XReadResult r;
  r.ok = ReadXMesh(bytes.data(), bytes.size(), &r.mesh, &r.reason);
  return r;
}

float VertexFloat(const XMesh& mesh, uint32_t v, uint32_t offset) {
  float f;
  std::memcpy(&f, &mesh.vertices.at(size_t(v) * mesh.stride + offset), 4);
  return f;
}
