// How the reader builds the merged mesh: frame transforms, face fans, the
// (position, normal) vertex split, vertex formats and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/xfile/x_test_util.h"

namespace {

// Feeds small hand-written meshes to the reader and checks the merged vertices, indices,
// attributes and materials number by number. Text puts the header line before a body, MustRead
// turns the file into a mesh, and Position, Normal and ExpectNear look into the raw vertex bytes.
// The expected indices depend on the order in which the reader emits vertices: meshes in file
// order, with split vertices after the positions of their mesh. One test writes a binary file
// instead, because the values it needs cannot be written as text.
std::string Text(const std::string& body) { return "xof 0303txt 0032\n" + body; }

// Uses EXPECT because a fatal assertion cannot sit in a function that returns a value. After a
// failed read the caller still gets a mesh, so tests check its counts with ASSERT before they
// index into it.
XMesh MustRead(const std::string& file) {
  XReadResult r = ReadX(file);
  EXPECT_TRUE(r.ok) << r.reason;
  return r.mesh;
}

// The position is the first three floats of a vertex, at byte offsets 0, 4 and 8.
std::vector<float> Position(const XMesh& m, uint32_t v) {
  return {VertexFloat(m, v, 0), VertexFloat(m, v, 4), VertexFloat(m, v, 8)};
}
// Holds only for meshes whose fvf has D3DFVF_NORMAL. Without it, bytes 12 to 23 belong to another
// component or to the next vertex.
std::vector<float> Normal(const XMesh& m, uint32_t v) {
  return {VertexFloat(m, v, 12), VertexFloat(m, v, 16), VertexFloat(m, v, 20)};
}
// The size check guards want[i] in the loop. Being fatal, it leaves this helper only; the calling
// test goes on.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "component " << i;
}

// One vertex on each axis, so every row of a transform shows up in a vertex of its own.
const char* kTriangle = "Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }";

TEST(XBuild, FrameTransformsComposeChildFirstAndApplyToPositions) {
  // Root translates by (10, 0, 0); its child scales by 2: p' = p * scale * translate.
  const XMesh m = MustRead(Text(std::string("Frame Root {\n"
                                            "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n"
                                            "  Frame Child {\n"
                                            "    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n") +
                                kTriangle + "\n  }\n}\n" + kTriangle));
  ASSERT_EQ(m.vertexCount, 6u);
  // (1,0,0) is scaled to (2,0,0), then moved to (12,0,0). Applying the parent first would give (1
  // + 10) * 2 = 22.
  ExpectNear(Position(m, 0), {12, 0, 0});
  ExpectNear(Position(m, 1), {10, 2, 0});
  ExpectNear(Position(m, 2), {10, 0, 2});
  ExpectNear(Position(m, 3), {1, 0, 0});  // the top-level mesh has no transform
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(XBuild, NormalsFollowTheInverseTransposeAndKeepTheirLength) {
  // Scaling x by 2 tilts a diagonal normal towards y; a unit normal stays unit.
  const XMesh m =
      MustRead(Text("Frame { FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
                    "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                    "  MeshNormals { 2; 0.70710678;0.70710678;0;, 0;0;3;; 1; 3;0,0,1;; } } }"));
  // The inverse transpose halves x, turning the direction (1, 1) into (0.5, 1), whose length is
  // sqrt(1.25). Dividing by that restores unit length: about (0.447, 0.894).
  const float s = float(1 / std::sqrt(1.25));
  ExpectNear(Normal(m, 0), {0.5f * s, s, 0});
  ExpectNear(Normal(m, 2), {0, 0, 3});  // a 3-long normal stays 3 long
}

TEST(XBuild, FacesBecomeFansIncludingDegenerateOnes) {
  const XMesh m =
      MustRead(Text("Mesh { 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;2;0;;\n"
                    "  3; 4;0,1,2,3;, 5;0,1,2,3,4;, 3;1,1,1;; }"));
  // A face of n corners gives n - 2 triangles around its first corner: 2 + 3 + 1 = 6 here. The
  // face 1,1,1 has no area but is kept, so the triangles stay in step with the six attributes.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3, 0, 3, 4, 1, 1, 1}));
  EXPECT_EQ(m.attributes.size(), 6u);
  EXPECT_EQ(m.fvf, D3DFVF_XYZ);
  EXPECT_EQ(m.stride, 12u);
}

TEST(XBuild, PositionUsedWithTwoNormalsBecomesTwoVertices) {
  // Position 3 is unused; the second face meets position 0 and 2 with new normals.
  const XMesh m =
      MustRead(Text("Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 5;5;5;;\n"
                    "  2; 3;0,1,2;, 3;0,2,1;;\n"
                    "  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,0,1;; }\n"
                    "  MeshTextureCoords { 4; 0.1;0.2;, 0.3;0.4;, 0.5;0.6;, 0.7;0.8;; } }"));
  ASSERT_EQ(m.vertexCount, 6u);
  EXPECT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  // The second face asks for position 0 with normal 1 (new, vertex 4), position 2 with normal 0
  // (seen before, vertex 2 again) and position 1 with normal 1 (new, vertex 5). New vertices go
  // after the four original ones, so the first face keeps its indices.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 4, 2, 5}));
  ExpectNear(Normal(m, 3), {0, 0, 0});  // unused: kept, no normal
  ExpectNear(Position(m, 3), {5, 5, 5});
  ExpectNear(Position(m, 4), {0, 0, 0});  // copy of position 0 ...
  ExpectNear(Normal(m, 4), {0, 0, -1});   // ... with the second normal
  ExpectNear(Position(m, 5), {1, 0, 0});
  ExpectNear({VertexFloat(m, 4, 24), VertexFloat(m, 4, 28)}, {0.1f, 0.2f});  // texture follows the position
  ExpectNear({VertexFloat(m, 5, 24), VertexFloat(m, 5, 28)}, {0.3f, 0.4f});
}

TEST(XBuild, MeshesOfDifferentFormatsMergeIntoTheUnion) {
  const XMesh m =
      MustRead(Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                    "  MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } }\n"
                    "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                    "  MeshVertexColors { 2; 0; 1;0;0;1;;, 2; 0.5;0.25;0;0;;; }\n"
                    "  MeshTextureCoords { 3; 1;2;, 3;4;, 5;6;; } }"));
  ASSERT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Position 12 + normal 12 + colour 4 + texture 8 bytes; hence the colour at offset 24 and the
  // texture at 28.
  ASSERT_EQ(m.stride, 36u);
  auto color = [&](uint32_t v) {
    uint32_t c;
    std::memcpy(&c, &m.vertices[size_t(v) * m.stride + 24], 4);
    return c;
  };
  EXPECT_EQ(color(0), 0xFFFFFFFFu);  // first mesh has no colours: white
  EXPECT_EQ(color(3), 0xFFFF0000u);
  EXPECT_EQ(color(4), 0xFFFFFFFFu);  // no colour given for this vertex
  // Packed as alpha, red, green, blue and rounded to nearest: 0.5 * 255 = 127.5 gives 0x80 and
  // 0.25 * 255 = 63.75 gives 0x40.
  EXPECT_EQ(color(5), 0x00804000u);
  ExpectNear(Normal(m, 3), {0, 0, 0});                                 // second mesh has no normals
  ExpectNear({VertexFloat(m, 0, 28), VertexFloat(m, 0, 32)}, {0, 0});  // first has no texture
  ExpectNear({VertexFloat(m, 5, 28), VertexFloat(m, 5, 32)}, {5, 6});
}

// Colours that are not numbers (only a binary file can hold them) become 0, not an undefined conversion.
TEST(XBuild, VertexColoursNotFiniteAreClamped) {
  XBinWriter w;
  w.Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  w.Name("MeshVertexColors").Open().Ints({2, 0}).Floats({NAN, 0.5, NAN, NAN}).Ints({1});
  // Vertex 1's colour: the infinities and huge values clamp to 255 or 0 by their sign, which gives
  // 0x00FF00FF. Vertex 0 above keeps its valid green of 0.5 between the NaNs.
  w.Floats({INFINITY, -INFINITY, 1e30, -1e30}).Close().Close();
  const XMesh m = MustRead(w.File());
  ASSERT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
  auto color = [&](uint32_t v) {
    uint32_t c;
    std::memcpy(&c, &m.vertices[size_t(v) * m.stride + 12], 4);
    return c;
  };
  EXPECT_EQ(color(0), 0x00008000u);
  EXPECT_EQ(color(1), 0x00FF00FFu);
}

const char* kRed = "Material Red { 1;0;0;0.5;; 8; 0.1;0.2;0.3;; 0.4;0.5;0.6;; TextureFilename { \"red.bmp\"; } }\n";

TEST(XBuild, MaterialFieldsAndTextureName) {
  const XMesh m = MustRead(Text(
      std::string(kRed) + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Red } } }"));
  ASSERT_EQ(m.materials.size(), 1u);
  const D3DMATERIAL8& mat = m.materials[0].material;
  EXPECT_FLOAT_EQ(mat.Diffuse.r, 1);
  EXPECT_FLOAT_EQ(mat.Diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(mat.Power, 8);
  EXPECT_FLOAT_EQ(mat.Specular.b, 0.3f);
  // The file gives specular and emissive colours without an alpha; it is filled in as 1.
  EXPECT_FLOAT_EQ(mat.Specular.a, 1);
  EXPECT_FLOAT_EQ(mat.Emissive.r, 0.4f);
  EXPECT_FLOAT_EQ(mat.Emissive.a, 1);
  EXPECT_EQ(mat.Ambient.r + mat.Ambient.g + mat.Ambient.b + mat.Ambient.a, 0.0f);
  EXPECT_EQ(m.materials[0].texture, "red.bmp");
}

TEST(XBuild, MaterialsByReferenceAndInlineInListOrder) {
  const XMesh m = MustRead(Text(std::string(kRed) + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,1;;\n"
                                                    "  MeshMaterialList { 2; 2; 1, 0;;\n"
                                                    "    Material Blue { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; }\n"
                                                    "    { Red <01234567-89ab-cdef-0123-456789abcdef> } } }"));
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_FLOAT_EQ(m.materials[0].material.Diffuse.b, 1);  // Blue, inline, first
  EXPECT_EQ(m.materials[1].texture, "red.bmp");
  // The attributes are the face indexes 1 and 0 from the list, so they count materials in list
  // order, not in the order in which the file defines them.
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{1, 0}));
}

// nMaterials; the face index list; the attributes that result for four faces.
struct FaceIndexCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  // Starts with 3 in each case, to match the three materials that the test appends.
  const char* list;
  std::vector<uint32_t> attributes;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const FaceIndexCase& c, std::ostream* os) { *os << c.name; }

class XFaceIndexes : public testing::TestWithParam<FaceIndexCase> {};

TEST_P(XFaceIndexes, ApplyToFaces) {
  const std::string mat = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
  const XMesh m = MustRead(Text(std::string("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 4; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;, "
                                            "3;0,1,2;; MeshMaterialList { ") +
                                GetParam().list + mat + mat + mat + " } }"));
  // With "3; 2; 1,2;;" face 0 takes 1, face 1 takes 2, and faces 2 and 3 repeat the 2.
  EXPECT_EQ(m.attributes, GetParam().attributes);
}

INSTANTIATE_TEST_SUITE_P(Lists, XFaceIndexes,
                         testing::Values(FaceIndexCase{"OneIndexForEveryFace", "3; 1; 2;;", {2, 2, 2, 2}},
                                         FaceIndexCase{"OnePerFace", "3; 4; 0,1,2,1;;", {0, 1, 2, 1}},
                                         FaceIndexCase{"ShortListRepeatsItsLast", "3; 2; 1,2;;", {1, 2, 2, 2}},
                                         FaceIndexCase{"ExtraIndexesIgnored", "3; 6; 2,1,0,0,1,2;;", {2, 1, 0, 0}},
                                         FaceIndexCase{"NoIndexesMeansFirst", "3; 0;;", {0, 0, 0, 0}}),
                         [](const testing::TestParamInfo<FaceIndexCase>& i) { return std::string(i.param.name); });

TEST(XBuild, MeshesWithoutListShareOneDefaultAfterListedMaterials) {
  const std::string plain = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  const XMesh m = MustRead(Text(plain + std::string(kRed) +
                                "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                                "  MeshMaterialList { 2; 1; 1;; { Red } { Red } } }\n" +
                                plain));
  ASSERT_EQ(m.materials.size(), 3u);
  // The two references to Red stay separate as materials 0 and 1, and the shared default becomes
  // 2. The first mesh gets 2 although it comes before the list in the file, so its index is known
  // only once the listed materials are counted.
  EXPECT_EQ(m.attributes, (std::vector<uint32_t>{2, 1, 2}));
  const D3DMATERIAL8& white = m.materials[2].material;
  EXPECT_EQ(white.Diffuse.r + white.Diffuse.g + white.Diffuse.b + white.Diffuse.a, 4.0f);
  EXPECT_EQ(white.Power + white.Specular.r + white.Emissive.r + white.Ambient.r, 0.0f);
  EXPECT_EQ(m.materials[2].texture, "");
}

TEST(XBuild, FrameNamingATopLevelMeshPlacesItOnce) {
  const XMesh m =
      MustRead(Text(std::string("Mesh Tri { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }\n"
                                "Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,7,0,1;; }"
                                " { Tri } }")));
  // Three vertices, not six: the reference moves the mesh into the frame, and no untransformed
  // copy remains at the top level.
  ASSERT_EQ(m.vertexCount, 3u);
  ExpectNear(Position(m, 0), {1, 7, 0});
}

}  // namespace
