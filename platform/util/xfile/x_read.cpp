// ReadXMesh: header, then inflating (compressed formats), the object tree,
// the meshes and their merge.
#include <memory>

#include "platform/util/xfile/x_header.h"
#include "platform/util/xfile/x_inflate.h"
#include "platform/util/xfile/x_lexer.h"
#include "platform/util/xfile/x_merge.h"
#include "platform/util/xfile/x_mesh.h"
#include "platform/util/xfile/x_scene.h"
#include "platform/util/xfile/x_tree.h"

namespace {

std::unique_ptr<XLexer> MakeLexer(const XHeader& header, const uint8_t* body, size_t size) {
  switch (header.format) {
    case XFormat::kText:
    case XFormat::kTextZip:
      return std::make_unique<XTextLexer>(body, size);
    case XFormat::kBinary:
      return std::make_unique<XBinaryLexer>(body, size, header.floatBits, kXHeaderSize, false);
    case XFormat::kBinaryZip:
      return std::make_unique<XBinaryLexer>(body, size, header.floatBits, 0, true);
  }
  return nullptr;
}

}  // namespace

bool ReadXMesh(const void* data, size_t size, XMesh* out, std::string* reason) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  *out = XMesh{};
  XHeader header;
  if (!ParseXHeader(bytes, data ? size : 0, &header, reason)) return false;
  out->format = header.format;
  out->floatBits = header.floatBits;
  const uint8_t* body = bytes + kXHeaderSize;
  size_t bodySize = size - kXHeaderSize;
  std::vector<uint8_t> inflated;
  if (header.format == XFormat::kTextZip || header.format == XFormat::kBinaryZip) {
    if (!InflateXPayload(body, bodySize, kXHeaderSize, &inflated, reason)) return false;
    body = inflated.data();
    bodySize = inflated.size();
  }
  std::unique_ptr<XLexer> lexer = MakeLexer(header, body, bodySize);
  XTree tree;
  if (!BuildXTree(*lexer, &tree, reason)) return false;
  std::vector<XMeshPart> parts;
  if (!CollectXMeshParts(*lexer, tree, &parts, reason)) return false;
  size_t faces = 0;
  for (const XMeshPart& part : parts) faces += part.FaceCount();
  if (faces == 0) {
    *reason = lexer->Where(bodySize) + ": " + (parts.empty() ? "no mesh in the file" : "the file's meshes have no faces");
    return false;
  }
  return MergeXMeshParts(parts, out, reason);
}
