// Broken input: each case fails with a reason that names where reading
// stopped, and nothing is read past the given bytes (run under the
// sanitizers to see the latter).
#include <gtest/gtest.h>

#include "tests/xfile/x_fixtures.h"
#include "tests/xfile/x_test_util.h"

namespace {

std::string Text(const std::string& body) { return "xof 0303txt 0032" + body; }
const char* kTri = "\nMesh {\n3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,2;;\n";  // no closing brace

std::string Nested(const std::string& type, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += type + " {\n";
  return s + std::string(size_t(depth), '}');
}

std::string BinaryNested(int depth) {
  XBinWriter w;
  for (int i = 0; i < depth; ++i) w.Name("Frame").Open();
  for (int i = 0; i < depth; ++i) w.Close();
  return w.File();
}

// Overwrites four bytes with v, low byte first, and leaves the length as it was. The string is
// taken by value, so the caller's copy stays intact; at + 4 must not exceed its size.
std::string WithU32(std::string s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
  return s;
}

// A top-level mesh of 1000 vertices that a frame names 3000 times: 3 million
// vertices from 45 KB, more than the file's memory budget.
std::string ManyReferences() {
  std::string s = "\nMesh Big { 1000;";
  for (int i = 0; i < 1000; ++i) s += " 0;0;0;,";
  s += "; 1; 3;0,1,2;; }\nFrame {";
  for (int i = 0; i < 3000; ++i) s += " { Big }";
  return Text(s + " }");
}

struct BadCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string bytes;
  // Cases whose exact offset is left open give just "byte ", which matches any number after it.
  const char* where;   // how the reason starts
  const char* reason;  // a part of it
};

std::vector<BadCase> BadCases() {
  // Offsets in this file: the plain header takes bytes 0 to 15, the inflated size 16 to 19, and
  // the first block starts at 20 with two 16-bit sizes. Its "CK" is at 24 and its deflate data
  // begins at 26. The zip cases in the table count from these.
  const std::string zip = CompressX(QuadText(), 97);
  std::string noSignature = zip, badDeflate = zip;
  noSignature[24] = 'X';
  // The low three bits of 0xFF announce a final deflate block of type 3, which the format
  // reserves, so inflating fails on the first byte.
  for (size_t i = 26; i < 40; ++i) badDeflate[i] = char(0xFF);
  XBinWriter unknownToken, longList, longName, controlName;
  // The first name is the object's type and the second its own name, so a brace is due where the
  // third stands. That is byte 37: 16 for the header, 14 for the first name token and 7 for the
  // second. The line break inside the type must come out escaped in the reason.
  controlName.Name("Bad\nType").Name("x").Name("y");
  // The name token takes 2 + 4 + 4 = 10 bytes after the header, which puts the unknown code at
  // byte 26.
  unknownToken.Name("Mesh").Code(99);
  // The count bytes read as 0x0FFFFFFF, or 268435455 values, while only four bytes follow. The
  // reader has to compare the count with what is left before it takes memory for the list.
  longList.Name("Mesh").Open().Code(6).Raw(std::string("\xFF\xFF\xFF\x0F", 4)).Raw("abcd");
  // Announces a name of 16 bytes and gives 4. The explicit length of 4 keeps the zero bytes, which
  // would otherwise end the literal early.
  longName.Code(1).Raw(std::string("\x10\x00\x00\x00", 4)).Raw("Mesh");
  return {
      {"Empty", "", "byte 0", "empty file"},
      {"ShortHeader", "xof 0303", "byte 8", "header"},
      {"NoSignature", "xyz 0303txt 0032", "byte 0", "signature"},
      {"BadVersion", "xof 03a3txt 0032", "byte 4", "version"},
      {"UnknownFormat", "xof 0303zip 0032", "byte 8", "format"},
      {"BadFloatSize", "xof 0303txt 0016", "byte 12", "float size"},
      {"NoMesh", Text("\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }"), "line 2", "no mesh"},
      {"MeshWithoutFaces", Text("\nMesh { 0; 0;; }"), "line 2", "no faces"},
      {"VerticesBeyondData", Text("\nMesh { 1000000; 0;0;0;; 1; 3;0,0,0;; }"), "line 2",
       "1000000 vertices is more than"},
      {"FacesBeyondData", Text("\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n99999; 3;0,1,2;; }"), "line 3",
       "faces is more than"},
      {"CornersBeyondData", Text("\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 4000000000;0,1,2;; }"), "line 3",
       "face corners"},
      {"NegativeCount", Text("\nMesh { -3; 0;0;0;; }"), "line 2", "bad vertices count -3"},
      {"FractionalCount", Text("\nMesh { 2.5; 0;0;0;; }"), "line 2", "bad vertices count 2.5"},
      {"FaceIndexOutOfRange", Text("\nMesh {\n3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,9;;\n}"), "line 4",
       "face 0 index 9 out of range (3 vertices)"},
      {"TwoCornerFace", Text("\nMesh {\n3; 0;0;0;, 1;0;0;, 0;1;0;;\n2; 3;0,1,2;, 2;0,1;;\n}"), "line 4",
       "face 1 has 2 corners"},
      {"NormalIndexOutOfRange", Text(std::string(kTri) + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"), "line 5",
       "face 0 normal index 1 out of range (1 normals)"},
      {"NormalFacesMismatch", Text(std::string(kTri) + "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"), "line 5",
       "2 faces for a mesh of 1"},
      {"NormalCornersMismatch", Text(std::string(kTri) + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"), "line 5",
       "face 0 has 4 corners, the mesh face 3"},
      {"ColourVertexOutOfRange", Text(std::string(kTri) + "MeshVertexColors { 1; 3; 1;1;1;1;;; } }"), "line 5",
       "colour 0 vertex 3 out of range"},
      {"MaterialIndexOutOfRange",
       Text(std::string(kTri) + "MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"), "line 5",
       "face 0 material 1 out of range (1 materials)"},
      {"FewerMaterialsThanAnnounced",
       Text(std::string(kTri) + "MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"), "line 5",
       "2 materials announced, 1 given"},
      {"UnknownMaterialReference", Text(std::string(kTri) + "MeshMaterialList { 1; 1; 0;;\n{ Gold } } }"), "line 6",
       "no material named 'Gold'"},
      {"MaterialTooShort", Text(std::string(kTri) + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; } } }"),
       "line 5", "Material: expected a number, found '}'"},
      {"TextureNameNotAString",
       Text(std::string(kTri) + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                                "TextureFilename { 42; } } } }"),
       "line 6", "expected a string"},
      {"TextureNameTooLong",
       Text(std::string(kTri) +
            "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
            "TextureFilename { \"" +
            std::string(1100, 'a') + "\"; } } } }"),
       "line 6", "texture name longer than 1024"},
      {"MeshNamedTooOften", ManyReferences(), "line 2", "the file needs more memory than its limit of"},
      {"BadNumber", Text("\nMesh { 3; 0;0;0;, 1.2.3;0;0;, 0;1;0;; 1; 3;0,1,2;; }"), "line 2", "bad number '1.2.3'"},
      {"StringWhereNumberExpected", Text("\nMesh { 1; \"x\"; 0; 0; 0; }"), "line 2", "found a string"},
      {"UnterminatedString", Text("\nMesh { \"abc }"), "line 2", "unterminated string"},
      {"UnterminatedGuid", Text("\nMesh { <0123 }"), "line 2", "unterminated <GUID>"},
      {"MissingBrace", Text("\nMesh Name Other { }"), "line 2", "expected '{' after Mesh"},
      {"StrayClosingBrace", Text("\n}"), "line 2", "without an object to close"},
      {"DataOutsideObjects", Text("\n3;"), "line 2", "data outside any object"},
      {"ReferenceOutsideObjects", Text("\n{ Name }"), "line 2", "reference outside"},
      {"BadReference", Text("\nFrame { { \"name\" } }"), "line 2", "bad reference"},
      {"TemplateWithoutBody", Text("\ntemplate Foo"), "line 2", "template declaration without a body"},
      {"TruncatedObject", Text(kTri), "line 5", "data ends inside Mesh"},
      {"DeepFrames", Text(Nested("Frame", 300)), "line 257", "nested deeper than 256"},
      {"DeepUnknownObjects", Text(Nested("Animation", 300)), "line 257", "nested deeper than 256"},
      {"DeepBinaryFrames", BinaryNested(300), "byte ", "nested deeper than 256"},
      {"BinaryUnknownToken", unknownToken.File(), "byte 26", "unknown token 99"},
      {"BinaryListBeyondData", longList.File(), "byte 28", "list of 268435455 values runs past"},
      {"BinaryNameBeyondData", longName.File(), "byte 16", "runs past the end"},
      {"BinaryNameWithControlBytes", controlName.File(), "byte 37", "expected '{' after Bad\\nType"},
      {"BinaryHalfToken", XBinWriter().Raw("\x01").File(), "byte 16", "inside a token"},
      {"ZipAbsurdSize", WithU32(zip, 16, 0xFFFFFFFFu), "byte 16", "bad inflated size"},
      {"ZipSizeBelowHeader", WithU32(zip, 16, 3), "byte 16", "bad inflated size"},
      {"ZipSizeMoreThanBlocksGive", WithU32(zip, 16, 100000), "byte ", "compressed data ends after"},
      {"ZipSizeLessThanBlocksGive", WithU32(zip, 16, 200), "byte ", "more than the 200 bytes announced"},
      {"ZipBlockWithoutSignature", noSignature, "byte 24", "\"CK\""},
      {"ZipBadDeflateData", badDeflate, "byte 20", "deflate"},
      {"ZipBlockPastEnd", zip.substr(0, 60), "byte 20", "runs past the end of the file"},
      {"ZipCutInBlockHeader", zip.substr(0, 22), "byte 20", "inside a compressed block header"},
      {"ZipNoSize", zip.substr(0, 18), "byte 18", "before the compressed size"},
  };
}

// Makes a failing test print the case's name instead of a dump of its bytes. It must stay in the
// namespace of BadCase, where GoogleTest looks it up.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class XMalformed : public testing::TestWithParam<BadCase> {};

TEST_P(XMalformed, FailsWithReason) {
  const XReadResult r = ReadX(GetParam().bytes);
  ASSERT_FALSE(r.ok);
  // A find result of 0 means the reason starts with the place; the next check accepts its text
  // anywhere.
  EXPECT_EQ(r.reason.find(GetParam().where), 0u) << r.reason;
  EXPECT_NE(r.reason.find(GetParam().reason), std::string::npos) << r.reason;
  // A reason has to stay on one line even when it quotes names from the file, as the case with
  // control bytes does.
  EXPECT_EQ(r.reason.find('\n'), std::string::npos) << r.reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, XMalformed, testing::ValuesIn(BadCases()),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Cut anywhere before its last closing brace, each encoding of the fixture fails.
TEST(XTruncated, EveryCutFailsWithReason) {
  const std::string files[] = {QuadText(), QuadBinary(32), QuadBinary(64), CompressX(QuadText(), 97),
                               CompressX(QuadBinary(32), 64)};
  for (const std::string& file : files) {
    // Text may lose the line break after its last brace and still be whole, so its cuts stop at
    // that brace. For the binary and compressed forms each byte counts. "tzip" does not match
    // "txt" and so takes the full size.
    const size_t end = file.compare(8, 3, "txt") == 0 ? file.rfind('}') + 1 : file.size();
    for (size_t cut = 0; cut < end; ++cut) {
      const XReadResult r = ReadX(file.substr(0, cut));
      ASSERT_FALSE(r.ok) << file.substr(8, 4) << " cut at " << cut;
      ASSERT_TRUE(r.reason.rfind("line ", 0) == 0 || r.reason.rfind("byte ", 0) == 0 ||
                  r.reason.rfind("inflated byte ", 0) == 0)
          << r.reason;
    }
    // The first length not tried above must load; this shows that the loop went right up to the
    // boundary and that the failures came from the cuts.
    EXPECT_TRUE(ReadX(file.substr(0, end)).ok);
  }
}

}  // namespace
