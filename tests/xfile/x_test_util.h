// Helpers for the .x reader tests: a binary-format writer, an MSZIP
// compressor (tzip/bzip: the model generator's CompressXFile), and short ways
// to read fixtures.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/util/xfile/x_mesh.h"

// Writes the binary token stream: names, strings, lists, braces.
class XBinWriter {
 public:
  explicit XBinWriter(int floatBits = 32);
  XBinWriter& Name(const std::string& name);
  XBinWriter& String(const std::string& text);  // followed by its ';' terminator
  XBinWriter& Integer(uint32_t value);
  XBinWriter& Ints(std::initializer_list<uint32_t> values);
  XBinWriter& Floats(std::initializer_list<double> values);
  XBinWriter& Open() { return Code(10); }
  XBinWriter& Close() { return Code(11); }
  XBinWriter& Code(uint16_t code);
  XBinWriter& Raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  std::string File() const;  // header plus body

 private:
  void U16(uint32_t v);
  void U32(uint32_t v);
  int floatBits_;
  std::string body_;
};

// Compresses a plain "txt " or "bin " file into its tzip or bzip form, with
// blocks of `blockSize` input bytes, each deflated against the last 32 KB of
// input before it (so blocks refer back into earlier ones).
std::string CompressX(const std::string& plainFile, size_t blockSize);

struct XReadResult {
  bool ok = false;
  XMesh mesh;
  std::string reason;
};
XReadResult ReadX(const std::string& bytes);

// Vertex `v`'s float at byte `offset` of the vertex.
float VertexFloat(const XMesh& mesh, uint32_t v, uint32_t offset);
