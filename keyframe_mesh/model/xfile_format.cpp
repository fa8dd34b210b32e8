/*
 * Writes one pose of the model as .x text. FormatXFile opens the mesh and calls the helpers in the
 * order the objects appear, all appending to one XText. The punctuation is split between them: a
 * helper ends each value with its own semicolon, and Separator then adds the comma or semicolon
 * that ends the list element.
 */
#include "keyframe_mesh/model/xfile_format.h"

#include <charconv>
#include <cmath>

namespace {

constexpr int kPositionDecimals = 4;
constexpr int kUnitDecimals = 6;  // normals, texture coordinates, colours

// A chaining text buffer; its capacity is only a starting estimate and the string grows past it
// when needed.
class XText {
 public:
  explicit XText(size_t expected) { text_.reserve(expected); }

  XText& Raw(const std::string& s) { return text_ += s, *this; }
  XText& Raw(const char* s) { return text_ += s, *this; }
  // With 4 decimals the threshold is 0.00005, so -0.00003 prints as 0.0000.
  XText& Number(float value, int decimals) {
    // Printing a tiny negative would give "-0.000"; zero reads better and equally well.
    if (std::fabs(value) < 0.5f * std::pow(10.0f, static_cast<float>(-decimals))) value = 0;
    // The longest float has 39 digits before the point; with sign, point and 6 decimals that is 47
    // characters.
    char buffer[48];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the end comes from r.ptr.
    text_.append(buffer, r.ptr);
    return *this;
  }
  XText& Count(size_t value) {
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, r.ptr);
    return *this;
  }
  // A list element's end: a comma between elements, a semicolon after the last.
  XText& Separator(size_t i, size_t n) { return text_ += i + 1 < n ? ",\n" : ";\n", *this; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

void Vectors(XText* x, const std::vector<ModelVertex>& vertices, bool normals) {
  x->Count(vertices.size()).Raw(";\n");
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vec3 v = normals ? vertices[i].normal : vertices[i].position;
    const int decimals = normals ? kUnitDecimals : kPositionDecimals;
    // Two elements come out as "x;y;z;," and "x;y;z;;": the last component's semicolon, then the
    // separator.
    x->Number(v.x, decimals).Raw(";").Number(v.y, decimals).Raw(";").Number(v.z, decimals).Raw(";");
    x->Separator(i, vertices.size());
  }
}

void Faces(XText* x, const KeyframeModel& m) {
  x->Count(m.FaceCount()).Raw(";\n");
  for (size_t f = 0; f < m.FaceCount(); ++f) {
    // A triangle reads "3;0,1,2;" before its separator; commas part the indices because they form
    // a list of their own.
    x->Raw("3;").Count(m.indices[f * 3]).Raw(",").Count(m.indices[f * 3 + 1]).Raw(",").Count(m.indices[f * 3 + 2]);
    x->Raw(";").Separator(f, m.FaceCount());
  }
}

void TextureCoords(XText* x, const std::vector<ModelVertex>& vertices) {
  x->Raw("MeshTextureCoords {\n").Count(vertices.size()).Raw(";\n");
  for (size_t i = 0; i < vertices.size(); ++i) {
    x->Number(vertices[i].u, kUnitDecimals).Raw(";").Number(vertices[i].v, kUnitDecimals).Raw(";");
    x->Separator(i, vertices.size());
  }
  x->Raw("}\n");
}

// Ends each component but not the colour itself; the caller adds that last semicolon, after the
// alpha where there is one.
void Colour(XText* x, ModelColour c) {
  x->Number(c.r, kUnitDecimals).Raw(";").Number(c.g, kUnitDecimals).Raw(";").Number(c.b, kUnitDecimals).Raw(";");
}

void Material(XText* x, const ModelMaterial& m) {
  x->Raw("Material ").Raw(m.name).Raw(" {\n");
  Colour(x, m.diffuse);
  // The diffuse alpha is fixed at 1. Its first semicolon ends the number and the second ends the
  // colour.
  x->Number(1, kUnitDecimals).Raw(";;\n").Number(m.power, kUnitDecimals).Raw(";\n");
  Colour(x, m.specular);
  x->Raw(";\n");
  Colour(x, m.emissive);
  x->Raw(";\n");
  if (!m.texture.empty()) x->Raw("TextureFilename {\n\"").Raw(m.texture).Raw("\";\n}\n");
  x->Raw("}\n");
}

void MaterialList(XText* x, const KeyframeModel& m) {
  x->Raw("MeshMaterialList {\n").Count(m.materials.size()).Raw(";\n").Count(m.FaceCount()).Raw(";\n");
  // One index per face, in the order of the face list, so faceMaterials needs at least FaceCount()
  // entries.
  for (size_t f = 0; f < m.FaceCount(); ++f) x->Count(m.faceMaterials[f]).Separator(f, m.FaceCount());
  for (const ModelMaterial& material : m.materials) Material(x, material);
  x->Raw("}\n");
}

}  // namespace

std::string FormatXFile(const KeyframeModel& model, int pose) {
  // The pose indexes model.poses directly, so it must be within range.
  const std::vector<ModelVertex>& vertices = model.poses[pose];
  XText x(vertices.size() * 96 + model.FaceCount() * 48 + 4096);
  x.Raw("xof 0303txt 0032\n\nMesh Robot {\n");
  Vectors(&x, vertices, false);
  Faces(&x, model);
  x.Raw("MeshNormals {\n");
  Vectors(&x, vertices, true);
  // Normals are stored one per vertex, so the mesh's face list serves for them unchanged.
  Faces(&x, model);
  x.Raw("}\n");
  TextureCoords(&x, vertices);
  MaterialList(&x, model);
  x.Raw("}\n");
  return x.Take();
}
