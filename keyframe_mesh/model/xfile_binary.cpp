/*
 * Writes one pose of the model as a binary .x token stream. FormatXFileBinary puts down the header
 * and then the mesh: positions, faces, normals, texture coordinates and materials, using helpers
 * that append to one shared XBinary. Objects nest by Open and Close, so each Open needs its
 * matching Close after the contents.
 */
#include "keyframe_mesh/model/xfile_binary.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/util/xfile/x_binary_codes.h"

namespace {

using namespace xbin;

// Collects tokens in one byte string; the writing calls return the writer so that they chain.
// Names, strings and lists carry a 32-bit length or count after their code, so nothing is
// terminated by a zero byte.
class XBinary {
 public:
  explicit XBinary(size_t expected) { bytes_.reserve(expected); }

  XBinary& Code(uint16_t code) { return U16(code); }
  XBinary& Name(const std::string& name) { return U16(kName).U32(uint32_t(name.size())).Raw(name); }
  XBinary& String(const std::string& text) { return U16(kString).U32(uint32_t(text.size())).Raw(text).U16(kSemicolon); }
  // An empty name leaves out the second name token, as for MeshNormals.
  XBinary& Open(const std::string& type, const std::string& name = {}) {
    Name(type);
    if (!name.empty()) Name(name);
    return U16(kOBrace);
  }
  XBinary& Close() { return U16(kCBrace); }
  XBinary& Ints(const std::vector<uint32_t>& values) {
    U16(kIntegerList).U32(uint32_t(values.size()));
    for (uint32_t v : values) U32(v);
    return *this;
  }
  XBinary& Floats(const std::vector<float>& values) {
    U16(kFloatList).U32(uint32_t(values.size()));
    const size_t at = bytes_.size();
    // Grows the buffer once and copies the floats as a block, which relies on the host's float
    // layout matching the file's.
    bytes_.resize(at + values.size() * 4);
    if (!values.empty()) std::memcpy(&bytes_[at], values.data(), values.size() * 4);  // little-endian hosts
    return *this;
  }
  XBinary& Raw(const std::string& s) { return bytes_ += s, *this; }
  std::string Take() { return std::move(bytes_); }

 private:
  // Shifting puts the low byte first on any host: 0x1234 becomes 34 12. U32 likewise sends its low
  // half first.
  XBinary& U16(uint32_t v) {
    bytes_.push_back(char(v & 0xFF));
    bytes_.push_back(char(v >> 8 & 0xFF));
    return *this;
  }
  XBinary& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  std::string bytes_;
};

// The count, then the face list: count, then "3 a b c" per face.
void Faces(XBinary* x, const KeyframeModel& m) {
  std::vector<uint32_t> list;
  // Two faces make one list of 9 integers: the face count, then 4 per face.
  list.reserve(1 + m.FaceCount() * 4);
  list.push_back(uint32_t(m.FaceCount()));
  for (size_t f = 0; f < m.FaceCount(); ++f)
    list.insert(list.end(), {3u, m.indices[f * 3], m.indices[f * 3 + 1], m.indices[f * 3 + 2]});
  x->Ints(list);
}

void Vectors(XBinary* x, const std::vector<ModelVertex>& vertices, bool normals) {
  std::vector<float> values;
  values.reserve(vertices.size() * 3);
  for (const ModelVertex& v : vertices) {
    const Vec3 p = normals ? v.normal : v.position;
    values.insert(values.end(), {p.x, p.y, p.z});
  }
  x->Ints({uint32_t(vertices.size())}).Floats(values);
}

void MaterialList(XBinary* x, const KeyframeModel& m) {
  // The face count promises one material index per face, so faceMaterials must hold exactly
  // FaceCount() entries.
  std::vector<uint32_t> list = {uint32_t(m.materials.size()), uint32_t(m.FaceCount())};
  list.insert(list.end(), m.faceMaterials.begin(), m.faceMaterials.end());
  x->Open("MeshMaterialList").Ints(list);
  for (const ModelMaterial& mat : m.materials) {
    x->Open("Material", mat.name);
    // Eleven floats in fixed order; the 1.0f is the diffuse alpha, which ModelColour is not asked
    // for.
    x->Floats({mat.diffuse.r, mat.diffuse.g, mat.diffuse.b, 1.0f, mat.power, mat.specular.r, mat.specular.g,
               mat.specular.b, mat.emissive.r, mat.emissive.g, mat.emissive.b});
    if (!mat.texture.empty()) x->Open("TextureFilename").String(mat.texture).Close();
    x->Close();
  }
  x->Close();
}

}  // namespace

std::string FormatXFileBinary(const KeyframeModel& model, int pose) {
  const std::vector<ModelVertex>& vertices = model.poses[pose];
  // Room for 8 floats per vertex and 9 integers per face (two face lists and a material index),
  // plus 4096 bytes for tokens and materials.
  XBinary x(vertices.size() * 32 + model.FaceCount() * 36 + 4096);
  x.Raw("xof 0303bin 0032");
  x.Open("Mesh", "Robot");
  Vectors(&x, vertices, false);
  Faces(&x, model);
  x.Open("MeshNormals");
  Vectors(&x, vertices, true);
  Faces(&x, model);
  x.Close();
  std::vector<float> uv;
  uv.reserve(vertices.size() * 2);
  for (const ModelVertex& v : vertices) uv.insert(uv.end(), {v.u, v.v});
  x.Open("MeshTextureCoords").Ints({uint32_t(vertices.size())}).Floats(uv).Close();
  MaterialList(&x, model);
  x.Close();
  return x.Take();
}
