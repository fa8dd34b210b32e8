// The glTF reader on files made here: a .x scene written and read back
// keeps what meshview shows, and hostile files are refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "meshconvert/gltf_read.h"
#include "meshconvert/gltf_writer.h"
#include "meshview/pose.h"
#include "tests/support/corpus.h"
#include "tests/support/memory_limit.h"

namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? bytes[i + k] : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// A .gltf of one triangle list: `floats` numbers (each byte 1) in a data
// URI, accessor 0 over them as positions (`count` of them), accessor 1 over
// the same bytes as 3 unsigned int indices, and what the primitive and the
// nodes add.
std::string Triangles(size_t floats, size_t count, const std::string& indices = "", const std::string& nodes = "") {
  std::vector<uint8_t> bytes(floats * 4, 1);
  const std::string buffer = "data:application/octet-stream;base64," + Base64(bytes);
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bytes.size()) + R"(,"uri":")" +
         buffer + R"("}],"bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(bytes.size()) +
         R"(}],"accessors":[{"bufferView":0,"componentType":5126,"type":"VEC3","count":)" + std::to_string(count) +
         R"(},{"bufferView":0,"componentType":5125,"type":"SCALAR","count":3}],"meshes":[{"primitives":[{"attributes":{"POSITION":0})" +
         indices + R"(}]}],"nodes":[)" + (nodes.empty() ? std::string(R"({"mesh":0})") : nodes) +
         R"(],"scenes":[{"nodes":[0]}]})";
}

bool Read(const std::string& text, XScene* scene, std::string* reason) {
  return ReadGltfScene(text.data(), text.size(), ".", scene, reason);
}

TEST(GltfRead, HostileFilesAreRefusedWithOneLine) {
  std::string deep = R"({"asset":{"version":"2.0"},"extras":)" + std::string(200, '[') + std::string(200, ']') + "}";
  std::string glb(24, '\0');
  std::memcpy(glb.data(), "glTF\2\0\0\0\x30\0\0\0", 12);  // claims 48 bytes
  std::string wide = R"({"asset":{"version":"2.0"},"extras":[)";
  for (int i = 0; i < 15000000; ++i) wide += "0,";
  wide += "0]}";  // 30 MB of JSON whose tree would pass 1 GiB
  std::string many = R"({"mesh":0,"children":[)";
  for (int i = 1; i <= 400; ++i) many += std::to_string(i) + (i < 400 ? "," : "]}");
  for (int i = 1; i <= 400; ++i) many += R"(,{"mesh":0})";
  const struct {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"binary header lies", glb, "the binary header gives 48 bytes"},
      {"nested too deep", deep, "nested deeper than 64"},
      {"JSON tree past the budget", wide, "limit of 1024 MiB"},
      {"not JSON", "{\"asset\": [", ""},
      {"accessor past its buffer", Triangles(9, 4), "do not fit its view"},
      {"index past the vertices", Triangles(9, 3, R"(,"indices":1)"), "is beyond the 3 vertices"},
      {"positions as indices", Triangles(9, 3, R"(,"indices":0)"), "wrong type"},
      {"cycle", Triangles(9, 3, "", R"({"mesh":0,"children":[1]},{"children":[0]})"), "reached twice"},
      {"missing child", Triangles(9, 3, "", R"({"mesh":0,"children":[7]})"), "names child 7"},
      {"instanced past the budget", Triangles(3 * 200000, 200000, "", many), "needs more memory"},
  };
  // Refusals come from the budget, not from running out of address space.
  ScopedAddressSpaceLimit limit(2 * kOneGiB);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XScene scene;
    std::string reason;
    EXPECT_FALSE(Read(c.file, &scene, &reason));
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  }
}

TEST(GltfRead, OneTriangleMirroredBack) {
  XScene scene;
  std::string reason;
  ASSERT_TRUE(Read(Triangles(9, 3), &scene, &reason)) << reason;
  EXPECT_EQ(scene.mesh.vertexCount, 3u);
  ASSERT_EQ(scene.mesh.indices.size(), 3u);
  EXPECT_EQ(scene.mesh.indices[1], 2u);  // winding reversed back
  EXPECT_EQ(scene.frames.size(), 1u);
  EXPECT_EQ(scene.mesh.materials.size(), 1u);  // the shared white default
}

// glTF's opaque materials ignore their alpha; meshview would blend it.
TEST(GltfRead, AlphaCountsOnlyWhereTheMaterialBlendsOrMasks) {
  for (const auto& [mode, alpha] : {std::pair<std::string, float>{"", 1.0f},
                                    {R"(,"alphaMode":"OPAQUE")", 1.0f},
                                    {R"(,"alphaMode":"BLEND")", 0.5f},
                                    {R"(,"alphaMode":"MASK")", 0.5f}}) {
    std::string text = Triangles(9, 3, R"(,"material":0)");
    text.replace(text.find(R"("meshes":)"), 0,
                 R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]})" + mode + "}],");
    XScene scene;
    std::string reason;
    ASSERT_TRUE(Read(text, &scene, &reason)) << reason;
    ASSERT_EQ(scene.mesh.materials.size(), 1u);
    EXPECT_EQ(scene.mesh.materials[0].material.Diffuse.a, alpha) << mode;
  }
}

// A skinned, animated, textured corpus model written and read back: what
// meshview draws from is kept.
TEST(GltfRead, ConversionReadsBack) {
  const std::filesystem::path file = test_support::CorpusDir() / "dbp_ninja.X";
  MC_REQUIRE_CORPUS_FILE(file);
  std::vector<uint8_t> bytes;
  {
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(f);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  XScene x, back;
  std::string reason;
  ASSERT_TRUE(ReadXScene(bytes.data(), bytes.size(), &x, &reason)) << reason;
  GltfRequest request;
  request.modelDirectory = test_support::CorpusDir().string();
  std::vector<GltfFile> files;
  std::vector<std::string> warnings;
  ASSERT_TRUE(WriteGltf(x, request, &files, &warnings, &reason)) << reason;
  ASSERT_TRUE(LooksLikeGltf(files[0].bytes.data(), files[0].bytes.size()));
  ASSERT_TRUE(ReadGltfScene(files[0].bytes.data(), files[0].bytes.size(), ".", &back, &reason)) << reason;
  EXPECT_EQ(back.mesh.indices.size(), x.mesh.indices.size());
  EXPECT_EQ(back.mesh.materials.size(), x.mesh.materials.size());
  EXPECT_EQ(back.mesh.fvf, x.mesh.fvf);
  EXPECT_GE(back.frames.size(), x.frames.size());
  for (size_t f = 0; f < x.frames.size(); ++f) {
    EXPECT_EQ(back.frames[f].name, x.frames[f].name);
    EXPECT_EQ(back.frames[f].parent, x.frames[f].parent);
  }
  EXPECT_FALSE(back.images.empty());
  ASSERT_EQ(back.sets.size(), x.sets.size());
  ScenePose a(x), b(back);
  for (size_t s = 0; s < x.sets.size(); ++s) {
    EXPECT_EQ(back.sets[s].name, x.sets[s].name);
    EXPECT_NEAR(b.DurationMs(int(s)), a.DurationMs(int(s)), 0.5);
  }
  // The pose a third into the first set: every frame where the file puts it.
  a.Evaluate(0, a.DurationMs(0) / 3), b.Evaluate(0, a.DurationMs(0) / 3);
  for (size_t f = 0; f < x.frames.size(); ++f)
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(b.Combined(int(f))[k], a.Combined(int(f))[k], 1e-3) << f << " " << k;
}

}  // namespace
