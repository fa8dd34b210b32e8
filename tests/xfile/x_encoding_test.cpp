// The four encodings and their details: text syntax, binary tokens and
// float sizes, compressed blocks that refer back into earlier blocks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "tests/xfile/x_fixtures.h"
#include "tests/xfile/x_test_util.h"

namespace {

// Leaves out format and floatBits, which rightly differ between encodings. All else must match
// exactly, with no tolerance for floats. The ASSERT on the material count keeps the loop from
// indexing past the end of b.
void ExpectSameMesh(const XMesh& a, const XMesh& b) {
  EXPECT_EQ(a.fvf, b.fvf);
  EXPECT_EQ(a.vertexCount, b.vertexCount);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.attributes, b.attributes);
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i) {
    EXPECT_EQ(0, std::memcmp(&a.materials[i].material, &b.materials[i].material, sizeof(D3DMATERIAL8))) << i;
    EXPECT_EQ(a.materials[i].texture, b.materials[i].texture) << i;
  }
}

// Pins the text reading to literal values. The encoding tests below use that reading as their
// reference, so without this test an error common to all encodings would pass. The first two
// triangles are the fan of a four-corner face and share its material; the third has vertices of
// its own.
TEST(XEncoding, TextQuadReadsAsExpected) {
  const XReadResult r = ReadX(QuadText());
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.mesh.format, XFormat::kText);
  EXPECT_EQ(r.mesh.vertexCount, 7u);
  EXPECT_EQ(r.mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  EXPECT_EQ(r.mesh.attributes, (std::vector<uint32_t>{0, 0, 1}));
  ASSERT_EQ(r.mesh.materials.size(), 2u);
  EXPECT_EQ(r.mesh.materials[0].texture, "..\\maps\\red.bmp");  // doubled backslashes are an escape
}

struct EncodingCase {
  const char* name;
  std::string file;
  XFormat format;
  // The float size the reader must report. Vertices are stored as 32-bit floats in any case, so
  // 64-bit input has to narrow to the same bytes.
  int floatBits;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class XEncodings : public testing::TestWithParam<EncodingCase> {};

// Both files are read afresh, and only the case's own reading is asserted to succeed.
TEST_P(XEncodings, GiveTheSameMeshAsText) {
  const XReadResult text = ReadX(QuadText());
  const XReadResult r = ReadX(GetParam().file);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.mesh.format, GetParam().format);
  EXPECT_EQ(r.mesh.floatBits, GetParam().floatBits);
  ExpectSameMesh(r.mesh, text.mesh);
}

// The small block sizes, 97 and 64 bytes, spread the content over many blocks, so reading must
// carry on across block boundaries. 65535 covers the opposite case of a single block.
std::vector<EncodingCase> Encodings() {
  std::vector<EncodingCase> cases = {
      {"Binary32", QuadBinary(32), XFormat::kBinary, 32},
      {"Binary64", QuadBinary(64), XFormat::kBinary, 64},
      {"TextZipOneBlock", CompressX(QuadText(), 65535), XFormat::kTextZip, 32},
      {"TextZipSmallBlocks", CompressX(QuadText(), 97), XFormat::kTextZip, 32},
      {"BinaryZipSmallBlocks", CompressX(QuadBinary(64), 64), XFormat::kBinaryZip, 64},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Quad, XEncodings, testing::ValuesIn(Encodings()),
                         [](const testing::TestParamInfo<EncodingCase>& i) { return std::string(i.param.name); });

// Inflates one block of a CompressX file alone, without the output before it.
bool InflatesAlone(const std::string& file, int block) {
  // Blocks start at byte 20. Each opens with two little-endian 16-bit sizes, inflated then packed,
  // and the packed size does not count those four bytes: a block with packed size 50 is followed
  // by the next one 54 bytes on.
  size_t at = 20;
  for (int b = 0; b < block; ++b) at += 4 + (uint8_t(file[at + 2]) | uint8_t(file[at + 3]) << 8);
  const size_t inflated = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8;
  const size_t packed = uint8_t(file[at + 2]) | uint8_t(file[at + 3]) << 8;
  std::string out(inflated, '\0');
  z_stream z{};
  // Negative window bits select raw deflate without a zlib header, with a 32 KiB window. The
  // stream starts with no dictionary, so a reference to earlier blocks' output makes inflate fail.
  inflateInit2(&z, -15);
  // The packed size includes two bytes in front of the deflate data, hence the start at 6 and the
  // length less 2.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at + 6));
  z.avail_in = uInt(packed - 2);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

TEST(XEncoding, SmallBlocksReferBackIntoEarlierOutput) {
  // The fixture only proves the dictionary handling if a later block cannot stand alone.
  const std::string file = CompressX(QuadText(), 97);
  // Shows that the helper can inflate a block at all, so that a failure on later blocks means
  // missing history.
  EXPECT_TRUE(InflatesAlone(file, 0));
  bool someBlockNeedsHistory = false;
  // Needs at least eight blocks, that is more than 7 * 97 = 679 bytes of text, because
  // InflatesAlone does not check the block number against the file's end.
  for (int b = 1; b < 8; ++b) someBlockNeedsHistory |= !InflatesAlone(file, b);
  EXPECT_TRUE(someBlockNeedsHistory);
}

TEST(XEncoding, BinaryStringsAreNotUnescaped) {
  XBinWriter w;
  // Three positions, then one face of three corners. Binary data carries counts and values without
  // separators.
  w.Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  // One material, one face index, the index 0; then eleven floats: four diffuse, one power, three
  // specular, three emissive.
  w.Name("MeshMaterialList").Open().Ints({1, 1, 0}).Name("Material").Open().Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  // The C++ literal stands for a, two backslashes and b. Both must survive, whereas text encoding
  // would reduce them to one.
  w.Name("TextureFilename").Open().String("a\\\\b").Close().Close().Close().Close();
  const XReadResult r = ReadX(w.File());
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.mesh.materials.at(0).texture, "a\\\\b");
}

// Text syntax that exporters disagree on, each a variant of one triangle.
struct SyntaxCase {
  const char* name;
  // Follows the header directly, so each case supplies its own line break. NoSeparatorsAtAll has
  // none and starts right after the header's last digit.
  const char* body;
};

void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }

class XTextSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(XTextSyntax, ReadsOneTriangle) {
  // The header declares version 0302 and 64-bit floats, unlike the other text fixtures; neither
  // may change how text numbers are read.
  const XReadResult r = ReadX(std::string("xof 0302txt 0064") + GetParam().body);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.mesh.vertexCount, 3u);
  EXPECT_EQ(r.mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
  // 1.5 is the only coordinate that is neither 0 nor 1, so a value cut at its point or exponent,
  // or shifted by one place, shows up here.
  EXPECT_FLOAT_EQ(VertexFloat(r.mesh, 1, 0), 1.5f);
}

// In the last case the template is itself called Mesh and must not be taken for a mesh. The
// unknown objects before the mesh and inside it must be skipped with their braces balanced, or the
// triangle would be lost.
INSTANTIATE_TEST_SUITE_P(
    Variants, XTextSyntax,
    testing::Values(
        SyntaxCase{"Plain", "\nMesh { 3; 0;0;0;, 1.5;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        SyntaxCase{"NoSeparatorsAtAll", "Mesh{3 0 0 0 1.5 0 0 0 1 0 1 3 0 1 2}"},
        SyntaxCase{"CommasEverywhere", "\nMesh {3, 0,0,0, 1.5,0,0, 0,1,0,, 1, 3,0,1,2,,}"},
        SyntaxCase{"SemicolonCommaMix", "\nMesh {3;0;0;0;;1.5;0;0;,0;1;0;;;1;3;0;1;2;,;}"},
        SyntaxCase{"CommentsCrlfTabs",
                   "\r\n// c\r\n#c\r\nMesh\t{ 3;\t# three\r\n0;0;0;, 1.5;0;0;, // x\r\n0;1;0;;\r\n1; 3;0,1,2;; }"},
        SyntaxCase{"ExponentsAndSigns", "\nMesh { 3; -0.0;+0;0e0;, 1.5E+000;0;0;, 0;1.0e-0;0;; 1; 3;0,1,2;; }"},
        SyntaxCase{"NumberNamedWithGuid",
                   "\nMesh 7 { <01234567-89ab-cdef-0123-456789abcdef> 3; 0;0;0;, 1.5;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        SyntaxCase{"NameWithDashesAndDots", "\nFrame body-01.L { Mesh { 3; 0;0;0;, 1.5;0;0;, 0;1;0;; 1; 3;0,1,2;; } }"},
        SyntaxCase{"TemplatesAndUnknownObjectsSkipped",
                   "\ntemplate Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD n; array Vector v[n]; [...] }\n"
                   "AnimationSet { Animation { { Frame1 } AnimationKey { 0; 1; 0; 3; 1,2,3;;; } } }\n"
                   "Mesh { 3; 0;0;0;, 1.5;0;0;, 0;1;0;; 1; 3;0,1,2;; XSkinMeshHeader { 1; 2; 3; } }"}),
    [](const testing::TestParamInfo<SyntaxCase>& i) { return std::string(i.param.name); });

}  // namespace
