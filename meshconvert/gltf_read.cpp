// ReadGltfScene: the file checked (a .glb's chunks, the JSON's depth),
// parsed by tinygltf with our file and image callbacks, its buffers charged
// to the budget, then nodes, meshes and animations in turn.
#include "meshconvert/gltf_read.h"

#include <cstring>
#include <filesystem>

#include "meshconvert/gltf_read_steps.h"
#include "platform/util/file_read.h"
#include "platform/util/xfile/x_read.h"

namespace {

// What the files a .gltf names may add up to, beyond the file itself.
constexpr uint64_t kMaxNamedFileBytes = MemoryBudget::kCeiling / 4;

// Built a byte at a time, so neither the alignment of p nor the host's byte order matters: 14 00
// 00 00 gives 20. The caller makes sure that four bytes are there.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The JSON text of a .glb (its first chunk), checked against the header.
bool GlbJson(const uint8_t* bytes, size_t size, const char** json, size_t* length, std::string* reason) {
  // Twenty bytes are the 12-byte file header and the first chunk's 8-byte header. The size test
  // comes first because the Le32 calls here and below read up to byte 19.
  if (size < 20 || Le32(bytes + 4) != 2) return (*reason = "not a glTF 2.0 binary file"), false;
  const uint32_t total = Le32(bytes + 8), chunk = Le32(bytes + 12), type = Le32(bytes + 16);
  if (total != size)
    return (*reason =
                "the binary header gives " + std::to_string(total) + " bytes, the file has " + std::to_string(size)),
           false;
  // size - 20 cannot wrap, since shorter files were refused above.
  if (type != 0x4E4F534Au || chunk > size - 20) return (*reason = "the binary file's JSON chunk is damaged"), false;
  *json = reinterpret_cast<const char*>(bytes + 20);
  *length = chunk;
  return true;
}

// Before parsing: nesting deeper than kGltfMaxDepth is refused (tinygltf
// reads extras recursively), and so is JSON whose parsed tree could pass
// the file's memory limit: each value and separator costs a tree node of
// kJsonNodeBytes at most, each byte of text two (the tree's string and
// tinygltf's copy).
constexpr uint64_t kJsonNodeBytes = 80;

// One pass that tracks only strings and brackets; malformed JSON is left for tinygltf to report.
// For {"a":[1,2]} nodes goes from 1 to 5 (two brackets, a colon, a comma), so 5 * 80 + 2 * 11 =
// 422 bytes are held against the limit.
bool JsonWithin(const char* text, size_t length, uint64_t limit, std::string* reason) {
  int depth = 0;
  bool inString = false;
  uint64_t nodes = 1;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      // Until the closing quote, brackets, commas and colons are plain text and count for nothing.
      inString = true;
    } else if (c == '{' || c == '[') {
      ++nodes;
      // The outermost bracket is level 1, so kGltfMaxDepth levels pass and one more is refused.
      if (++depth > kGltfMaxDepth)
        return (*reason = "the JSON is nested deeper than " + std::to_string(kGltfMaxDepth) + " levels"), false;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' || c == ':') {
      ++nodes;
    }
  }
  if (nodes * kJsonNodeBytes + 2 * uint64_t(length) > limit)
    return (*reason = MemoryBudget(limit).Refusal() + " (for its JSON)"), false;
  return true;
}

// The files a .gltf names: regular files only, read by the platform's reader,
// and no more in all than kMaxNamedFileBytes.
struct NamedFiles {
  // Running total for one Parse, which hands it back so that ReadWithin can size its budget.
  uint64_t bytes = 0;
};

// The error_code overload makes a failed lookup answer false instead of throwing through tinygltf.
bool FileExists(const std::string& path, void*) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Takes the place of tinygltf's path expansion, so a ~ or a variable in a file's name stays
// literal.
std::string SamePath(const std::string& path, void*) { return path; }

bool ReadNamedFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  NamedFiles* files = static_cast<NamedFiles*>(user);
  std::string why;
  if (ReadWholeFile(path, out, &why) != FileRead::kOk) {
    if (err) *err += path + ": " + (why.empty() ? "not found" : why) + "\n";
    return false;
  }
  // Added after the read, when the size is known, and not taken back on refusal: once the total is
  // past the limit, every later read fails too. A file read twice counts twice.
  files->bytes += out->size();
  if (files->bytes > kMaxNamedFileBytes) {
    out->clear();
    if (err) *err += "the files the glTF names pass " + std::to_string(kMaxNamedFileBytes >> 20) + " MiB\n";
    return false;
  }
  return true;
}

// Fills the write slot of the callback set; returning false turns any attempt to write into an
// error.
bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "the reader writes no files\n";
  return false;
}

// Images stay as stored: meshview decodes them as it decodes texture files.
// Those in a buffer view are cut from the buffer later, checked.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                    int size, void*) {
  // Nothing is copied here, so image->image stays empty and ReadWithin does not charge the same
  // bytes both as buffer and as image.
  if (image->bufferView >= 0) return true;
  if (size > 0) image->image.assign(bytes, bytes + size);
  image->as_is = true;
  return true;
}

// The first line of tinygltf's message, without its trailing newline.
std::string FirstLine(const std::string& text) {
  // Without a newline, end is npos and substr returns the whole text.
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

// The order matters: the header and the JSON's cost are checked before the loader sees the bytes.
// reason is set on each failure; tinygltf's warnings are dropped.
bool Parse(const uint8_t* bytes, size_t size, const std::string& directory, tinygltf::Model* model,
           uint64_t* namedBytes, std::string* reason) {
  const bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
  const char* json = reinterpret_cast<const char*>(bytes);
  size_t length = size;
  if (binary && !GlbJson(bytes, size, &json, &length, reason)) return false;
  if (!JsonWithin(json, length, MemoryBudget::LimitFor(size), reason)) return false;
  // Declared outside the loader call because the callbacks write to it through a pointer while the
  // loader runs.
  NamedFiles files;
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&FileExists, &SamePath, &ReadNamedFile, &WriteNothing, &files});
  loader.SetImageLoader(&KeepImageBytes, nullptr);
  std::string err, warn;
  // A .glb goes in whole, not just its JSON, because its binary chunk holds buffer data.
  const bool ok = binary ? loader.LoadBinaryFromMemory(model, &err, &warn, bytes, unsigned(size), directory)
                         : loader.LoadASCIIFromString(model, &err, &warn, json, unsigned(length), directory);
  *namedBytes = files.bytes;
  if (!ok) *reason = err.empty() ? "not a glTF file tinygltf can read" : FirstLine(err);
  return ok;
}

bool ReadWithin(const uint8_t* bytes, size_t size, const std::string& directory, XScene* out, std::string* reason) {
  *out = XScene{};
  tinygltf::Model model;
  uint64_t namedBytes = 0;
  if (!Parse(bytes, size, directory, &model, &namedBytes, reason)) return false;
  // A new budget, larger than the one for the JSON when the .gltf named other files, whose size is
  // known only now.
  MemoryBudget budget(MemoryBudget::LimitFor(size + namedBytes));
  uint64_t held = 0;
  // Buffers and images are already in memory, so they are charged before the steps below take more
  // from the same budget.
  for (const tinygltf::Buffer& b : model.buffers) held += b.data.size();
  for (const tinygltf::Image& i : model.images) held += i.image.size();
  if (!budget.Take(held)) return (*reason = budget.Refusal()), false;
  GltfRead r(model, budget, out);
  // && stops at the first step that fails, and r.reason then tells why.
  const bool ok = ReadGltfNodes(r) && ReadGltfMeshes(r) && ReadGltfAnimations(r);
  if (!ok) *reason = r.reason;
  return ok;
}

}  // namespace

bool ReadGltfScene(const void* data, size_t size, const std::string& directory, XScene* out, std::string* reason) {
  if (size > kMaxInputFileBytes) return (*reason = "the file is larger than the reader takes"), false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return XRefuseOutOfMemory([&] { return ReadWithin(bytes, size, directory, out, reason); }, reason);
}

// A line already in the list is dropped, so a problem met in many primitives is reported once, in
// the order first seen.
void GltfRead::Warn(const std::string& line) {
  for (const std::string& w : scene->warnings)
    if (w == line) return;
  scene->warnings.push_back(line);
}

// No bounds are checked here: i must be below count and c below components, for which ViewAccessor
// has proved that the bytes exist. Normalized integers are scaled, so an unsigned byte 51 gives
// 0.2; otherwise the plain value is returned.
double GltfAccessor::Get(size_t i, int c) const {
  const uint8_t* p = data + i * stride + size_t(c) * componentBytes;
  switch (componentType) {
    // memcpy, because offsets and strides from the file need not leave p aligned for a float.
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const double v = int8_t(p[0]);
      // -128 / 127 would fall just below -1, so -128 and -127 both give -1.
      return normalized ? (v < -127 ? -1.0 : v / 127.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      uint16_t u;
      std::memcpy(&u, p, 2);
      if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) return normalized ? u / 65535.0 : u;
      const double v = int16_t(u);
      return normalized ? (v < -32767 ? -1.0 : v / 32767.0) : v;
    }
    default: {  // unsigned int
      uint32_t u;
      std::memcpy(&u, p, 4);
      return u;
    }
  }
}

// Accepts either of two types; a caller wanting one passes it twice. With integers set, only
// unsigned, unnormalized components pass, as indices need. out is filled only on success and
// points into the model's buffer without copying, so it is good only while the model lives and
// that buffer is unchanged.
bool ViewAccessor(GltfRead& r, int index, int type, int otherType, bool integers, const char* what, GltfAccessor* out) {
  const tinygltf::Model& m = r.model;
  const std::string name = std::string(what) + " accessor " + std::to_string(index);
  if (index < 0 || size_t(index) >= m.accessors.size()) return r.Fail(name + ": the file has no such accessor");
  const tinygltf::Accessor& a = m.accessors[size_t(index)];
  if (a.sparse.isSparse) return r.Fail(name + ": sparse accessors are not read");
  if (a.type != type && a.type != otherType) return r.Fail(name + ": wrong type");
  const int bytes = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
  const bool unsignedInteger = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                               a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                               a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
  // An unknown component type has no positive size. Doubles do have one, so they are refused by
  // name: Get has no case for them.
  if (bytes <= 0 || (integers && (!unsignedInteger || a.normalized)) ||
      a.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
    return r.Fail(name + ": wrong component type");
  if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return r.Fail(name + ": no data");
  const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
  if (v.buffer < 0 || size_t(v.buffer) >= m.buffers.size()) return r.Fail(name + ": its view has no buffer");
  const std::vector<unsigned char>& buffer = m.buffers[size_t(v.buffer)].data;
  const int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
  const size_t element = size_t(bytes) * size_t(components);
  // A byteStride of 0 means tightly packed: three floats then step 12 bytes.
  const size_t stride = v.byteStride ? v.byteStride : element;
  // Each subtraction follows the test that keeps it from wrapping, and the byteOffset test does
  // the same for room below. A stride of at least element is also never 0, so the division below
  // is defined.
  if (v.byteOffset > buffer.size() || v.byteLength > buffer.size() - v.byteOffset || a.byteOffset > v.byteLength ||
      stride < element)
    return r.Fail(name + ": its view does not fit its buffer");
  const size_t room = v.byteLength - a.byteOffset;
  // The last element needs only its own bytes, not a full stride. With element 12, stride 32 and
  // room 76, (76 - 12) / 32 = 2, so three elements fit although 3 * 32 is 96. Dividing avoids the
  // overflow a huge count would cause in a product.
  if (a.count > 0 && (element > room || (a.count - 1) > (room - element) / stride))
    return r.Fail(name + ": " + std::to_string(a.count) + " elements do not fit its view");
  out->data = buffer.data() + v.byteOffset + a.byteOffset;
  out->count = a.count;
  out->stride = stride;
  out->componentBytes = size_t(bytes);
  out->componentType = a.componentType;
  out->components = components;
  out->normalized = a.normalized;
  return true;
}
