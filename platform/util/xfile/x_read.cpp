// ReadXMesh: header, then inflating (compressed formats), the object tree,
// the meshes and their merge.
#include "platform/util/xfile/x_read.h"

#include <new>
#include <stdexcept>

#include "platform/util/xfile/x_inflate.h"
#include "platform/util/xfile/x_merge.h"
#include "platform/util/xfile/x_mesh.h"
#include "platform/util/xfile/x_scene.h"

namespace {

// Both text formats share a lexer, since by now the body is plain text either way. An uncompressed
// binary body starts after the file header, hence the header size passed with it; an inflated one
// is a buffer of its own and starts at 0.
std::unique_ptr<XLexer> MakeLexer(const XHeader& header, const uint8_t* body, size_t size) {
  switch (header.format) {
    case XFormat::kText:
    case XFormat::kTextZip: return std::make_unique<XTextLexer>(body, size);
    case XFormat::kBinary: return std::make_unique<XBinaryLexer>(body, size, header.floatBits, kXHeaderSize, false);
    case XFormat::kBinaryZip: return std::make_unique<XBinaryLexer>(body, size, header.floatBits, 0, true);
  }
  return nullptr;
}

}  // namespace

bool ParseXFile(const void* data, size_t size, MemoryBudget& budget, XParsed* out, std::string* reason,
                std::vector<XFrame>* frames) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Null data is passed on as size 0, so the header parser sees empty input. The subtraction of
  // the header size below relies on this call having succeeded.
  if (!ParseXHeader(bytes, data ? size : 0, &out->header, reason)) return false;
  const uint8_t* body = bytes + kXHeaderSize;
  size_t bodySize = size - kXHeaderSize;
  if (out->header.format == XFormat::kTextZip || out->header.format == XFormat::kBinaryZip) {
    if (!InflateXPayload(body, bodySize, kXHeaderSize, budget, &out->inflated, reason)) return false;
    // The lexer is built over this buffer, so `out->inflated` must stay unchanged for as long as
    // `out->lexer` is in use. Keeping both in XParsed ties their lifetimes together.
    body = out->inflated.data();
    bodySize = out->inflated.size();
  }
  out->lexer = MakeLexer(out->header, body, bodySize);
  if (!BuildXTree(*out->lexer, budget, &out->tree, reason)) return false;
  if (!CollectXMeshParts(*out->lexer, out->tree, budget, &out->parts, reason, frames)) return false;
  // One mesh with faces is enough; empty meshes beside it are accepted.
  size_t faces = 0;
  for (const XMeshPart& part : out->parts) faces += part.FaceCount();
  if (faces == 0) {
    *reason = out->lexer->Where(bodySize) + ": " +
              (out->parts.empty() ? "no mesh in the file" : "the file's meshes have no faces");
    return false;
  }
  return true;
}

// Both handlers are empty on purpose and fall through to the shared refusal. Other exceptions pass
// to the caller, and a plain false from `read` keeps the reason it set.
bool XRefuseOutOfMemory(const std::function<bool()>& read, std::string* reason) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  *reason = "out of memory reading the file";
  return false;
}

bool ReadXMesh(const void* data, size_t size, MemoryBudget* budget, XMesh* out, std::string* reason) {
  return XRefuseOutOfMemory(
      [&] {
        *out = XMesh{};
        // Lives inside the guarded call, so the tree, lexer and parts are freed on return or when
        // an exception unwinds, and only the merged mesh remains. No frames are recorded, so each
        // part's `frame` stays -1.
        XParsed parsed;
        if (!ParseXFile(data, size, *budget, &parsed, reason, nullptr)) return false;
        out->format = parsed.header.format;
        out->floatBits = parsed.header.floatBits;
        out->warnings = parsed.tree.warnings;
        return MergeXMeshParts(parsed.parts, *budget, out, reason);
      },
      reason);
}

// The budget lasts for this one call, with a limit that follows from the input size.
bool ReadXMesh(const void* data, size_t size, XMesh* out, std::string* reason) {
  MemoryBudget budget(MemoryBudget::LimitFor(size));
  return ReadXMesh(data, size, &budget, out, reason);
}
