// meshconvert as a user meets it: usage, every reader refusal with the
// reader's reason and nothing written, the memory budget, --out-dir, the
// .gltf's files, and textures (kept, re-encoded, missing) with their alpha.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "meshconvert/convert_file.h"
#include "platform/util/file_read.h"
#include "platform/util/image.h"
#include "platform/util/xfile/x_scene_view.h"
#include "tests/convert/gltf_readback.h"
#include "tests/files/run_program.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/xfile/x_test_util.h"

namespace fs = std::filesystem;

namespace {

// The string goes over by its full length, zero bytes included, so the tests can also write binary
// .x inputs held in a std::string.
void WriteText(const std::string& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

// Directory iteration has no fixed order, so the names are sorted before tests compare them with
// literal lists. Subfolders appear by name and are not entered.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One triangle with one material: its diffuse colour and texture name.
std::string Triangle(const std::string& diffuse = "1;1;1;1;", const std::string& texture = "") {
  // Both arguments go into the text as they are. `diffuse` brings its own separators: "1;1;1;0.5;"
  // plus the ";" added here closes the colour. A texture name is not escaped, and an empty one
  // leaves out the whole TextureFilename block.
  return "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
         "MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n"
         "MeshMaterialList { 1; 1; 0;; Material { " +
         diffuse + "; 8; 0.5;0.5;0.5;; 0;0;0;;" + (texture.empty() ? "" : " TextureFilename { \"" + texture + "\"; }") +
         " } } }\n";
}

// The one input, a.x, is valid, so a refusal here can come from the arguments alone. Several cases
// name an output, and the listing at the end shows that none of them wrote it.
TEST(MeshconvertUsage, BadUsageExitsTwoAndHelpSaysEveryForm) {
  ScratchDir dir;
  WriteText(dir / "a.x", Triangle());
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"nothing", {}},
      {"one file", {dir / "a.x"}},
      {"three files", {dir / "a.x", dir / "b.glb", dir / "c.glb"}},
      {"output not glTF", {dir / "a.x", dir / "a.obj"}},
      {"unknown option", {"--fast", dir / "a.x", dir / "a.glb"}},
      {"out-dir without files", {"--out-dir", dir.path().string()}},
      {"out-dir without folder", {"--out-dir"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{MESHCONVERT};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find("usage: meshconvert"), std::string::npos) << c.name << ": " << r.err;
  }
  // Help that was asked for is a success: exit 0 with the text on standard output, where the bad
  // calls above print their usage on standard error.
  const RunResult help = RunProgram({MESHCONVERT, "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"OUT.glb", "OUT.gltf", "--out-dir", "Exit status", "mirrored", "memory budget"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"a.x"});
}

// Whatever the reader refuses, meshconvert refuses with the same reason,
// exit 1, and leaves nothing behind.
TEST(MeshconvertRefusals, ReaderRefusalsAreTheReadersAndWriteNothing) {
  ScratchDir dir;
  // Each entry breaks one thing: bad_index.x uses vertex 7 of three, few_corners.x has a face of
  // two corners, and huge_count.x announces 4,000,000,000 vertices but holds one. The binary file
  // stops right after the mesh's first integer.
  std::vector<std::pair<std::string, std::string>> files = {
      {"empty.x", ""},
      {"not_x.x", "PK\x03\x04 not a mesh file at all"},
      {"truncated.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;"},
      {"bad_index.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,7;; }\n"},
      {"few_corners.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2; 0,1;; }\n"},
      {"huge_count.x", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; 0;; }\n"},
      {"binary_truncated.x", XBinWriter().Name("Mesh").Open().Integer(3).File()},
  };
  // A corpus file that cannot be read is left out of the list without failing the test, so the
  // final check counts files.size() and not a fixed number.
  for (const char* corpus : {"asp_empty.x", "der_cube_text_truncated.x", "der_biplane_tzip_truncated.x"}) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (ReadWholeFile((test_support::CorpusDir() / corpus).string(), &bytes, &why) == FileRead::kOk)
      files.push_back({corpus, std::string(bytes.begin(), bytes.end())});
  }
  for (const auto& [name, text] : files) {
    WriteText(dir / name, text);
    XScene scene;
    std::string reason;
    // The reader runs in this process first, to supply the expected reason. If it accepted the
    // text there would be no reason to compare, hence the ASSERT.
    ASSERT_FALSE(ReadXScene(text.data(), text.size(), &scene, &reason)) << name;
    const RunResult r = RunProgram({MESHCONVERT, dir / name, dir / "out.glb"});
    EXPECT_EQ(r.status, 1) << name;
    // The whole of standard error is compared, so a second message or a reworded reason fails as
    // well.
    EXPECT_EQ(r.err, "meshconvert: " + (dir / name) + ": " + reason + "\n") << name;
    EXPECT_FALSE(fs::exists(dir / "out.glb")) << name;
  }
  // An input that does not exist counts as a failed conversion (1), not as bad usage (2). Of the
  // message, just the path is checked.
  const RunResult missing = RunProgram({MESHCONVERT, dir / "none.x", dir / "out.glb"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(dir / "none.x"), std::string::npos);
  EXPECT_EQ(Listing(dir.path()).size(), files.size());  // the inputs only
}

TEST(MeshconvertRefusals, OverTheMemoryBudgetIsRefusedBeforeAnyOutput) {
  ScratchDir dir;
  std::string text = "xof 0303txt 0032\nMesh { 30000;";
  // Vertices are separated by "," and the last one gets ";", which closes the list: "29998;0;0;,"
  // and then "29999;0;0;;". The single face uses the first three, yet the file is large because of
  // all 30,000.
  for (int i = 0; i < 30000; ++i) text += std::to_string(i) + ";0;0;" + (i + 1 < 30000 ? "," : ";");
  text += " 1; 3; 0,1,2;; }\n";
  WriteText(dir / "big.x", text);
  std::vector<std::string> warnings;
  std::string reason;
  // This first run proves that the file converts when the limit argument is 0, so the refusal
  // below is due to the limit. Its output is removed so that the later listing can show that the
  // refused run left nothing.
  ASSERT_TRUE(ConvertXFile(dir / "big.x", dir / "big.glb", 0, &warnings, &reason)) << reason;
  fs::remove(dir / "big.glb");
  const uint64_t limit = 1 << 20;
  EXPECT_FALSE(ConvertXFile(dir / "big.x", dir / "big.glb", limit, &warnings, &reason));
  // The expected text is built by MemoryBudget from the same limit, so the test follows any change
  // of its wording.
  EXPECT_EQ(reason, MemoryBudget(limit).Refusal());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"big.x"});

  // A texture is charged for its own size: a small run-length bitmap of
  // 8000 x 8000 texels is refused, by name.
  Bytes runs;
  // Each row is 31 runs of 255 texels plus one of 95, which makes 7905 + 95 = 8000, followed by
  // the pair 0, 0 that ends the line. At 66 bytes a row the runs take 528,000 bytes but stand for
  // 64 million texels.
  for (int y = 0; y < 8000; ++y) {
    for (int i = 0; i < 31; ++i) runs.push_back(255), runs.push_back(0);
    runs.push_back(95), runs.push_back(0), runs.push_back(0), runs.push_back(0);
  }
  runs.back() = 1;  // the last end of line ends the bitmap
  WriteFile(dir / "bomb.bmp", RunLengthBmp(8000, 8000, 8, {0xFF0000}, runs));
  WriteText(dir / "bomb.x", Triangle("1;1;1;1;", "bomb.bmp"));
  const RunResult r = RunProgram({MESHCONVERT, dir / "bomb.x", dir / "bomb.glb"}, 120);
  EXPECT_EQ(r.status, 1);
  // The message has to carry the texture's name, since the .x file itself is tiny and would not
  // explain the refusal.
  EXPECT_NE(r.err.find("texture 'bomb.bmp': the file needs more memory than its limit"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "bomb.glb"));
}

TEST(MeshconvertOutput, OutDirConvertsEachAndGoesOnPastARefusal) {
  ScratchDir dir;
  fs::create_directory(dir / "out");
  WriteText(dir / "a.x", Triangle());
  // The upper-case extension checks that ".X" is replaced just as ".x" is, giving b.glb.
  WriteText(dir / "b.X", Triangle("0;1;0;1;"));
  WriteText(dir / "bad.x", "xof 0303txt 0032\nMesh {");
  // The bad file stands between two good ones, so b.glb in the listing proves that the run went on
  // past it, while the exit status still reports the failure.
  const RunResult r = RunProgram({MESHCONVERT, "--out-dir", dir / "out", dir / "a.x", dir / "bad.x", dir / "b.X"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir / "bad.x"), std::string::npos);
  EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"a.glb", "b.glb"}));
  // Both inputs would become out/a.glb. That is refused as bad usage, with exit 2, rather than
  // letting one result overwrite the other.
  const RunResult clash = RunProgram({MESHCONVERT, "--out-dir", dir / "out", dir / "a.x", dir / "a.x"});
  EXPECT_EQ(clash.status, 2);
  // An output folder that does not exist is a failure of the conversion, exit 1, told in exactly
  // one line.
  const RunResult nowhere = RunProgram({MESHCONVERT, dir / "a.x", dir / "no/such/a.glb"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(std::count(nowhere.err.begin(), nowhere.err.end(), '\n'), 1) << nowhere.err;
}

TEST(MeshconvertOutput, GltfWritesItsBufferAndTexturesBesideIt) {
  ScratchDir dir;
  WriteFile(dir / "skin.bmp", EncodeBmp24(2, 2, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}));
  WriteText(dir / "m.x", Triangle("1;1;1;1;", "skin.bmp"));
  fs::create_directory(dir / "out");
  const RunResult r = RunProgram({MESHCONVERT, dir / "m.x", dir / "out/m.gltf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The bitmap comes out as a PNG named after the output's stem and the image's number, m_0.png,
  // next to the buffer m.bin.
  EXPECT_EQ(Listing(dir / "out"), (std::vector<std::string>{"m.bin", "m.gltf", "m_0.png"}));
  tinygltf::Model model;
  std::string error;
  ASSERT_TRUE(ReadGltf(dir / "out/m.gltf", &model, &error)) << error;
  // The links are bare file names, relative to the .gltf, so the three files can be moved
  // together.
  EXPECT_EQ(model.images.at(0).uri, "m_0.png");
  EXPECT_EQ(model.buffers.at(0).uri, "m.bin");
}

// Texture bytes as the glb holds them.
Bytes EmbeddedImage(const tinygltf::Model& m, int texture) {
  // The way to the bytes is texture, image, buffer view, buffer. The image must lie in a buffer:
  // one stored by URI has bufferView -1, which would index far out of range here.
  const tinygltf::BufferView& v =
      m.bufferViews[size_t(m.images[size_t(m.textures[size_t(texture)].source)].bufferView)];
  const auto& data = m.buffers[size_t(v.buffer)].data;
  return Bytes(data.begin() + long(v.byteOffset), data.begin() + long(v.byteOffset + v.byteLength));
}

TEST(MeshconvertOutput, TexturesKeptOrReencodedWithTheAlphaModeMeshviewDraws) {
  ScratchDir dir;
  // The three sets differ in alpha alone: all 255, one texel of 0 among 255s, and one texel of
  // 0x80. They lead to OPAQUE, MASK and BLEND in the cases below.
  const std::vector<uint32_t> opaque{0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  const std::vector<uint32_t> binary{0xFF102030, 0x00405060, 0xFF708090, 0xFFA0B0C0};
  const std::vector<uint32_t> partial{0x80102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  const Bytes png = EncodePngRgba(2, 2, opaque), jpeg = EncodeJpeg(2, 2, opaque, JpegKind::kBaseline);
  WriteFile(dir / "kept.png", png);
  WriteFile(dir / "kept.jpg", jpeg);
  WriteFile(dir / "plain.bmp", EncodeBmp24(2, 2, opaque));
  WriteFile(dir / "cutout.tga", EncodeTga32(2, 2, binary, true));
  WriteFile(dir / "glass.tga", EncodeTga32(2, 2, partial, true));
  // "KEPT.JPG" is stored as kept.jpg, so it checks that names match whatever their case. The
  // diffuse alpha counts too: 0.5 turns the opaque bitmap into BLEND, while 0 is read as not set
  // and stays OPAQUE with a factor of 1.
  const struct {
    std::string diffuse, texture, alphaMode;
    Bytes kept;                     // embedded as it is; else re-encoded
    std::vector<uint32_t> decoded;  // the texels the embedded PNG holds
  } cases[] = {
      {"1;1;1;1;", "kept.png", "OPAQUE", png, {}},
      {"1;1;1;1;", "KEPT.JPG", "OPAQUE", jpeg, {}},
      {"1;1;1;1;", "plain.bmp", "OPAQUE", {}, opaque},
      {"1;1;1;1;", "cutout.tga", "MASK", {}, binary},
      {"1;1;1;1;", "glass.tga", "BLEND", {}, partial},
      {"1;1;1;0.5;", "plain.bmp", "BLEND", {}, opaque},
      {"1;1;1;0;", "", "OPAQUE", {}, {}},
  };
  for (const auto& c : cases) {
    // Every case overwrites m.x and m.glb, so the conversion also has to replace an existing
    // output.
    WriteText(dir / "m.x", Triangle(c.diffuse, c.texture));
    std::vector<std::string> warnings;
    std::string reason;
    ASSERT_TRUE(ConvertXFile(dir / "m.x", dir / "m.glb", 0, &warnings, &reason)) << reason;
    tinygltf::Model m;
    ASSERT_TRUE(ReadGltf(dir / "m.glb", &m, &reason)) << reason;
    ASSERT_EQ(m.materials.size(), 1u);
    const tinygltf::Material& material = m.materials[0];
    EXPECT_EQ(material.alphaMode, c.alphaMode) << c.texture << " " << c.diffuse;
    // Exact comparison works because 0.5 and 1 have exact binary forms.
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor[3], c.diffuse == "1;1;1;0.5;" ? 0.5 : 1.0);
    const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
    // A material without a texture has index -1, so there is no image to extract and the case ends
    // here, after its warning is checked.
    if (c.texture.empty()) {
      EXPECT_EQ(texture, -1);
      EXPECT_EQ(warnings,
                std::vector<std::string>{"1 material has a diffuse alpha of 0, read as not set: drawn opaque"});
      continue;
    }
    ASSERT_GE(texture, 0) << c.texture;
    const Bytes embedded = EmbeddedImage(m, texture);
    // Kept files must match byte for byte. For re-encoded ones the PNG's bytes depend on the
    // encoder, so it is decoded and its texels are compared instead.
    if (!c.kept.empty()) {
      EXPECT_EQ(embedded, c.kept) << c.texture;
    } else {
      Image image;
      ASSERT_TRUE(DecodeImage(embedded.data(), embedded.size(), &image, &reason)) << reason;
      EXPECT_EQ(m.images[0].mimeType, "image/png");
      EXPECT_EQ(image.pixels, c.decoded) << c.texture;
    }
  }
}

TEST(MeshconvertOutput, AMissingTextureIsNamedOnceEscapedAndTheColourKept) {
  ScratchDir dir;
  // The name holds a backslash and an "n" as two characters, then a real escape byte, which a
  // terminal would obey if it were printed raw.
  const std::string forged = "no\\nsuch\x1b[31m.bmp";
  std::string text = Triangle("0.25;0.5;0.75;1;", forged);
  WriteText(dir / "m.x", text);
  const RunResult r = RunProgram({MESHCONVERT, dir / "m.x", dir / "m.glb"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  // The escape byte has to be printed as the four characters \x1B. Comparing all of standard error
  // also shows that the texture is named once.
  EXPECT_EQ(r.err, "meshconvert: " + (dir / "m.x") + ": warning: texture 'no\\nsuch\\x1B[31m.bmp' not found\n");
  tinygltf::Model m;
  std::string error;
  ASSERT_TRUE(ReadGltf(dir / "m.glb", &m, &error)) << error;
  EXPECT_EQ(m.materials.at(0).pbrMetallicRoughness.baseColorTexture.index, -1);
  // With no texture the material falls back on its diffuse colour. The components were chosen to
  // be exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0.25, 0.5, 0.75, 1}));
}

}  // namespace

namespace {

// ASSERT macros need a function returning void, so failures here are EXPECTs and the caller may
// get an empty model. Callers therefore reach into it with at(), which throws instead of reading
// out of range.
tinygltf::Model Convert(const ScratchDir& dir, const std::string& text, std::vector<std::string>* warnings) {
  WriteText(dir / "m.x", text);
  std::string reason;
  tinygltf::Model m;
  EXPECT_TRUE(ConvertXFile(dir / "m.x", dir / "m.glb", 0, warnings, &reason)) << reason;
  EXPECT_TRUE(ReadGltf(dir / "m.glb", &m, &reason)) << reason;
  return m;
}

// Left-handed to right-handed: z mirrored, windings reversed, so the
// front face of the file is the front face in a glTF viewer.
TEST(MeshconvertOutput, HandednessMirrorsZAndReversesWindings) {
  ScratchDir dir;
  std::vector<std::string> warnings;
  const tinygltf::Model m = Convert(dir,
                                    "xof 0303txt 0032\nFrame F { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, "
                                    "1,2,3,1;; }\nMesh { 3; 0;0;1;, 1;0;1;, 0;1;1;; 1; 3; 0,1,2;;\n"
                                    "MeshNormals { 1; 0;0;-1;; 1; 3; 0,0,0;; } } }\n",
                                    &warnings);
  const tinygltf::Primitive& p = m.meshes.at(0).primitives.at(0);
  // Position z goes from 1 to -1 and the normal from (0,0,-1) to (0,0,1). The file's single normal
  // is shared by three corners and comes out once per vertex.
  EXPECT_EQ(AccessorValues(m, p.attributes.at("POSITION")), (std::vector<double>{0, 0, -1, 1, 0, -1, 0, 1, -1}));
  EXPECT_EQ(AccessorValues(m, p.attributes.at("NORMAL")), (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(AccessorValues(m, p.indices), (std::vector<double>{0, 2, 1}));
  // The sixteen numbers keep their order, because a row-vector matrix stored by rows has the
  // layout of glTF's column-major one. Mirroring changes just the z translation here, 3 to -3.
  EXPECT_EQ(m.nodes.at(0).matrix, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1}));
  EXPECT_TRUE(warnings.empty());
}

// A vertex of five bones keeps its four largest weights, summing to 1; a
// vertex no weight names follows the mesh's frame with weight 1.
TEST(MeshconvertOutput, SkinWeightsAreTheFourLargestNormalised) {
  ScratchDir dir;
  std::string text = "xof 0303txt 0032\nFrame Body {\n";
  for (int b = 0; b < 5; ++b) text += " Frame B" + std::to_string(b) + " { }\n";
  text += " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n";
  const char* weights[] = {"0.1", "0.4", "0.2", "0.2", "0.1"};
  // Each bone names vertices 0 and 1: vertex 0 with its weight from the list, vertex 1 with 1.
  // Vertex 2 is left without a bone on purpose.
  for (int b = 0; b < 5; ++b)
    text += "  SkinWeights { \"B" + std::to_string(b) + "\"; 2; 0, 1; " + weights[b] +
            ", 1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  text += " } }\n";
  std::vector<std::string> warnings;
  const tinygltf::Model m = Convert(dir, text, &warnings);
  const tinygltf::Primitive& p = m.meshes.at(0).primitives.at(0);
  const std::vector<double> w = AccessorValues(m, p.attributes.at("WEIGHTS_0"));
  const std::vector<double> j = AccessorValues(m, p.attributes.at("JOINTS_0"));
  const std::vector<int>& joints = m.skins.at(0).joints;
  // JOINTS_0 holds positions in the skin's joint list, not node numbers, so finding a frame's name
  // takes two lookups.
  auto frameOf = [&](double joint) { return m.nodes.at(size_t(joints.at(size_t(joint)))).name; };
  // Vertex 0 keeps 0.4, 0.2, 0.2 and one 0.1, whose sum is 0.9, so the largest becomes 0.4 / 0.9 =
  // 0.444. The checks on w[0] and w[3] also fix the order, largest first.
  EXPECT_NEAR(w[0], 0.4 / 0.9, 1e-6);
  EXPECT_EQ(frameOf(j[0]), "B1");
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-7);
  EXPECT_NEAR(w[3], 0.1 / 0.9, 1e-6);
  EXPECT_NEAR(w[4], 0.25, 1e-6);  // vertex 1: five equal weights of 1, four kept
  EXPECT_EQ(w[8], 1.0);           // vertex 2: none names it
  EXPECT_EQ(frameOf(j[8]), "Body");
  EXPECT_EQ(warnings,
            std::vector<std::string>{"2 vertices have more than four bones: their four largest weights kept"});
}

}  // namespace
