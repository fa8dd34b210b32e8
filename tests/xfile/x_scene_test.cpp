// The scene view: frames, the meshes they hold, skin weights and animation
// sets as the file gives them, beside the unchanged merged mesh; and the
// reasons for what is refused.
#include <gtest/gtest.h>

#include "platform/util/file_read.h"
#include "platform/util/xfile/x_scene_view.h"
#include "tests/support/corpus.h"
#include "tests/xfile/x_test_util.h"

namespace {

std::string Text(const std::string& body) { return "xof 0303txt 0032\n" + body; }

// Root (translated by 5 in x) holds Arm (translated by 1 in y), which holds
// a two-triangle mesh skinned to both frames; one set animates Arm.
const char* kSkinned = R"(Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1;; }
  Frame Arm {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
    Mesh Body {
      4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
      2; 3;0,1,2;, 3;0,2,3;;
      XSkinMeshHeader { 2; 4; 2; }
      SkinWeights { "Root"; 2; 0, 1; 1.0, 0.25; 1,0,0,0, 0,1,0,0, 0,0,1,0, -5,0,0,1;; }
      SkinWeights { "Arm"; 1; 1; 0.75; 1,0,0,0, 0,1,0,0, 0,0,1,0, -5,-1,0,1;; }
      SkinWeights { "Nobody"; 0; ; ; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
    }
  }
}
AnimTicksPerSecond { 30; }
AnimationSet Wave {
  Animation {
    { Arm }
    AnimationOptions { 0; 0; }
    AnimationKey { 0; 2; 30; 4; 0,0,0,1;;, 0; 4; 1,0,0,0;;; }
    AnimationKey { 1; 1; 0; 3; 2,2,2;;; }
    AnimationKey { 2; 1; 0; 3; 0,1,0;;; }
  }
  Animation Whole {
    AnimationKey { 4; 1; 15; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;; }
    { Root }
  }
}
AnimationSet Still { }
)";

TEST(XScene, FramesMeshesAndSkinsAsTheFileGivesThem) {
  XScene scene;
  std::string reason;
  const std::string file = Text(kSkinned);
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  // Frames are stored parent before child, and parent is an index into this same list, with -1 for
  // a root. The fatal size check protects the indexing below.
  ASSERT_EQ(scene.frames.size(), 2u);
  EXPECT_EQ(scene.frames[0].name, "Root");
  EXPECT_EQ(scene.frames[0].parent, -1);
  // The translation is in the last row of the 4 x 4 matrix, elements 12 to 14.
  EXPECT_EQ(scene.frames[0].transform[12], 5);
  EXPECT_EQ(scene.frames[1].name, "Arm");
  EXPECT_EQ(scene.frames[1].parent, 0);
  EXPECT_EQ(scene.frames[1].transform[13], 1);

  ASSERT_EQ(scene.meshes.size(), 1u);
  const XSceneMesh& mesh = scene.meshes[0];
  EXPECT_EQ(mesh.name, "Body");
  EXPECT_EQ(mesh.frame, 1);
  EXPECT_EQ(mesh.firstVertex, 0u);
  EXPECT_EQ(mesh.vertexCount, 4u);
  // Three floats per vertex, so element 3 is the x of vertex 1.
  EXPECT_EQ(mesh.positions[3], 1.0f);  // vertex 1 as in the file; the merged mesh has it moved by both frames
  // Vertex 1 is (1,0,0) in the file; Arm adds 1 to y and Root adds 5 to x, which makes (6,1,0).
  EXPECT_FLOAT_EQ(VertexFloat(scene.mesh, 1, 0), 6.0f);
  EXPECT_FLOAT_EQ(VertexFloat(scene.mesh, 1, 4), 1.0f);
  ASSERT_TRUE(mesh.hasSkinHeader);
  EXPECT_EQ(mesh.skinHeader.maxWeightsPerVertex, 2u);
  EXPECT_EQ(mesh.skinHeader.maxWeightsPerFace, 4u);
  EXPECT_EQ(mesh.skinHeader.bones, 2u);
  ASSERT_EQ(mesh.skins.size(), 3u);
  EXPECT_EQ(mesh.skins[0].bone, "Root");
  // The frame is found by the bone's name: "Root" is frame 0. The skins stay in file order.
  EXPECT_EQ(mesh.skins[0].frame, 0);
  EXPECT_EQ(mesh.skins[0].vertices, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(mesh.skins[0].weights, (std::vector<float>{1.0f, 0.25f}));
  EXPECT_EQ(mesh.skins[0].offset[12], -5);
  EXPECT_EQ(mesh.skins[1].frame, 1);
  EXPECT_EQ(mesh.skins[2].frame, -1);  // names no frame: kept, matched to nothing
  EXPECT_TRUE(mesh.skins[2].vertices.empty());
  // The header declares 2 bones, but the count follows the SkinWeights objects, including the one
  // that matches no frame.
  EXPECT_EQ(scene.BoneCount(), 3u);

  // The merged mesh is the one ReadXMesh gives.
  const XReadResult plain = ReadX(file);
  ASSERT_TRUE(plain.ok) << plain.reason;
  // Compared exactly, without a tolerance: building the scene view must not change a single byte
  // of the merged vertices.
  EXPECT_EQ(plain.mesh.vertices, scene.mesh.vertices);
  EXPECT_EQ(plain.mesh.indices, scene.mesh.indices);
}

TEST(XScene, AnimationSetsWithTheirKeysOptionsAndRate) {
  XScene scene;
  std::string reason;
  const std::string file = Text(kSkinned);
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  EXPECT_EQ(scene.ticksPerSecond, 30.0);
  EXPECT_TRUE(scene.ticksGiven);
  ASSERT_EQ(scene.sets.size(), 2u);
  const XAnimationSet& wave = scene.sets[0];
  EXPECT_EQ(wave.name, "Wave");
  // Two rotation keys, then one each of scale, position and matrix. The last tick is the latest
  // over all animations of the set: 30 from Arm, against 15 from Whole.
  EXPECT_EQ(wave.KeyCount(), 5u);
  EXPECT_EQ(wave.LastTick(), 30u);
  ASSERT_EQ(wave.animations.size(), 2u);
  const XAnimation& arm = wave.animations[0];
  EXPECT_EQ(arm.target, "Arm");
  EXPECT_EQ(arm.frame, 1);
  // AnimationOptions { 0; 0; } sets both: the first 0 means not closed, the second means spline
  // positions.
  EXPECT_FALSE(arm.closed);
  EXPECT_TRUE(arm.splinePosition);
  ASSERT_EQ(arm.keys.size(), 3u);
  EXPECT_EQ(arm.keys[0].type, XKeyType::kRotation);
  EXPECT_EQ(arm.keys[0].times, (std::vector<uint32_t>{0, 30}));  // sorted by time
  // The file gives tick 30 before tick 0. Each key's four values must move along with its time, or
  // the rotations would swap places.
  EXPECT_EQ(arm.keys[0].values, (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(arm.keys[1].type, XKeyType::kScale);
  EXPECT_EQ(arm.keys[2].type, XKeyType::kPosition);
  const XAnimation& whole = wave.animations[1];
  EXPECT_EQ(whole.name, "Whole");
  EXPECT_EQ(whole.frame, 0);  // the reference may follow the keys
  EXPECT_TRUE(whole.closed);  // no options: the animation loops
  EXPECT_EQ(whole.keys[0].type, XKeyType::kMatrix);
  EXPECT_EQ(whole.keys[0].values.size(), 16u);
  EXPECT_EQ(scene.sets[1].name, "Still");
  // A set without animations is kept, and its last tick is 0.
  EXPECT_EQ(scene.sets[1].LastTick(), 0u);
}

TEST(XScene, WithoutARateTheDefaultOf4800TicksApplies) {
  XScene scene;
  std::string reason;
  const std::string file = Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  EXPECT_EQ(scene.ticksPerSecond, 4800.0);
  // ticksGiven tells a default of 4800 from a file that states 4800 itself.
  EXPECT_FALSE(scene.ticksGiven);
  ASSERT_EQ(scene.meshes.size(), 1u);
  // A mesh outside any frame has -1 here, the same mark that a root frame carries as its parent.
  EXPECT_EQ(scene.meshes[0].frame, -1);
  EXPECT_TRUE(scene.frames.empty());
  EXPECT_TRUE(scene.sets.empty());
}

TEST(XScene, StrayBracesAfterTheLastObjectLoadWithOneWarning) {
  const std::string file = Text("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n\n} }\n");
  XScene scene;
  std::string reason;
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  EXPECT_EQ(scene.warnings, (std::vector<std::string>{"line 3: '}' after the last object ignored"}));
  const XReadResult plain = ReadX(file);
  ASSERT_TRUE(plain.ok) << plain.reason;
  EXPECT_EQ(plain.mesh.warnings, scene.warnings);
}

struct BadScene {
  const char* name;
  // An owning string, because the cases join their bodies from temporaries.
  std::string body;
  const char* reason;  // how it starts
};

// The cases are instantiated without a name generator, so GoogleTest numbers them; the name
// appears only through PrintTo.
class XSceneRefused : public testing::TestWithParam<BadScene> {};

TEST_P(XSceneRefused, WithAReasonThatSaysWhere) {
  const std::string file = Text(GetParam().body);
  XScene scene;
  std::string reason;
  EXPECT_FALSE(ReadXScene(file.data(), file.size(), &scene, &reason));
  // rfind with position 0 can match only at the very start, so this is a prefix test; any other
  // result means that the reason begins differently.
  EXPECT_EQ(reason.rfind(GetParam().reason, 0), 0u) << reason;
}

const char* kTri = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
// The last two semicolons end the matrix, so a SkinWeights object can close right after it.
const char* kIdentity = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;";

void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, XSceneRefused,
    testing::Values(
        BadScene{"WeightVertexNotAnIndex", std::string(kTri) + "SkinWeights { \"B\"; 1; -3; 1.0; " + kIdentity + " } }",
                 "line 3: SkinWeights: bad weight vertex count -3"},
        BadScene{"WeightsBeyondTheData", std::string(kTri) + "SkinWeights { \"B\"; 900; 0; } }",
                 "line 3: SkinWeights: 900 weights is more than the data holds"},
        BadScene{"OffsetCutShort", std::string(kTri) + "SkinWeights { \"B\"; 1; 0; 1.0; 1,0,0; } }",
                 "line 3: SkinWeights: expected a number, found '}'"},
        BadScene{"KeysBeyondTheData", std::string(kTri) + "}\nAnimationSet { Animation { AnimationKey { 0; 1000; } } }",
                 "line 4: AnimationKey: 1000 keys is more than the data holds"},
        BadScene{"KeyWithTheWrongValueCount",
                 std::string(kTri) + "}\nAnimationSet { Animation {\nAnimationKey { 2; 1; 0; 4; 1,2,3,4;;; } } }",
                 "line 5: AnimationKey: key 0 has 4 values (this kind has 3)"},
        BadScene{"UnknownKeyType", std::string(kTri) + "}\nAnimationSet { Animation { AnimationKey { 7; 0; } } }",
                 "line 4: AnimationKey: unknown key type 7"},
        BadScene{"NegativeKeyTime",
                 std::string(kTri) + "}\nAnimationSet { Animation { AnimationKey { 1; 1; -2; 3; 1,1,1;;; } } }",
                 "line 4: AnimationKey: bad key time count -2"},
        BadScene{"TruncatedSet", std::string(kTri) + "}\nAnimationSet { Animation { AnimationKey { 1; 1;",
                 "line 4: data ends inside AnimationKey"},
        BadScene{"StrayBraceBeforeAnyObject", "}\n" + std::string(kTri) + "}",
                 "line 2: '}' without an object to close"},
        BadScene{"TruncatedObjectAfterAStrayBrace", std::string(kTri) + "}\n}\nFrame { Frame {",
                 "line 5: data ends inside Frame"}));

}  // namespace

namespace {

// Real files' animation as the reader sees it: text and binary, skinned and
// frame-animated, with and without a rate.
TEST(XSceneCorpus, AnimatedFilesGiveTheirSetsKeysAndBones) {
  // Counts that must match exactly, beside a duration in milliseconds that is rounded and so
  // compared with a tolerance.
  const struct {
    const char* file;
    size_t frames;
    uint32_t keys, bones;
    double durationMs;
  } cases[] = {
      {"asp_BCN_Epileptic.X", 57, 1834, 54, 3300},  // text, skinned, 4800 ticks given
      {"dbp_spider.x", 30, 268, 27, 1706.25},       // binary, skinned
      {"mt_mobs_sheep.x", 9, 3960, 6, 34.1667},     // no rate: 4800 ticks a second
      {"dbp_ninja.X", 17, 67, 0, 5.20833},          // frames animated, no skin
  };
  for (const auto& c : cases) {
    const std::filesystem::path path = test_support::CorpusDir() / c.file;
    MC_REQUIRE_CORPUS_FILE(path);
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_EQ(ReadWholeFile(path.string(), &bytes, &reason), FileRead::kOk) << reason;
    XScene scene;
    ASSERT_TRUE(ReadXScene(bytes.data(), bytes.size(), &scene, &reason)) << c.file << ": " << reason;
    ASSERT_EQ(scene.sets.size(), 1u) << c.file;
    EXPECT_EQ(scene.frames.size(), c.frames) << c.file;
    EXPECT_EQ(scene.sets[0].KeyCount(), c.keys) << c.file;
    EXPECT_EQ(scene.BoneCount(), c.bones) << c.file;
    // Ticks become milliseconds through the scene's rate: 25 ticks at 4800 a second last 25 * 1000
    // / 4800 = 5.20833 ms.
    EXPECT_NEAR(double(scene.sets[0].LastTick()) * 1000 / scene.ticksPerSecond, c.durationMs, 1e-3) << c.file;
    // Every animation must have found its frame; -1 would mean that its target matched none.
    for (const XAnimation& a : scene.sets[0].animations) EXPECT_GE(a.frame, 0) << c.file << ": " << a.target;
  }
}

}  // namespace

namespace {

// One exporter closes its frames once too often, then writes the animation:
// the brace is read past with a warning and the set after it is read.
TEST(XScene, StrayBraceBetweenObjectsLoadsWithOneWarning) {
  // Two position keys, at ticks 0 and 10, with three values each.
  const char* kKey = "AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 1,0,0;;; }";
  const std::string text =
      Text(std::string("Frame F {\n") + kTri + "} }\n}\nAnimationSet Walk { Animation { {F} " + kKey + " } }\n");
  XBinWriter bin;
  bin.Name("Frame").Name("F").Open().Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Two of these calls close the mesh and the frame; the third is the stray brace.
  bin.Ints({1, 3, 0, 1, 2}).Close().Close().Close();
  // The second Open begins the nested { F }, a reference to the frame, which its own Close ends.
  bin.Name("AnimationSet").Name("Walk").Open().Name("Animation").Open().Open().Name("F").Close();
  bin.Name("AnimationKey").Open().Ints({2, 2, 0, 3}).Floats({0, 0, 0}).Ints({10, 3}).Floats({1, 0, 0});
  bin.Close().Close().Close();
  const struct {
    std::string file;
    // Text is located by line and binary by byte, where the offset is that of the brace itself.
    const char* warning;
  } cases[] = {{text, "line 5: '}' without an object to close ignored"},
               {bin.File(), "byte 130: '}' without an object to close ignored"}};
  for (const auto& c : cases) {
    XScene scene;
    std::string reason;
    ASSERT_TRUE(ReadXScene(c.file.data(), c.file.size(), &scene, &reason)) << reason;
    EXPECT_EQ(scene.warnings, (std::vector<std::string>{c.warning}));
    ASSERT_EQ(scene.sets.size(), 1u);
    EXPECT_EQ(scene.sets[0].name, "Walk");
    EXPECT_EQ(scene.sets[0].KeyCount(), 2u);
    // The frame read before the stray brace can still be found by name after it.
    EXPECT_EQ(scene.sets[0].animations.at(0).frame, 0);
  }
}

// Weights naming vertices past the mesh are dropped, with one warning per
// SkinWeights; the others still skin it.
TEST(XScene, SkinWeightsPastTheMeshAreDroppedWithAWarning) {
  const std::string file =
      Text(std::string("Frame B {}\n") + kTri + "SkinWeights { \"B\"; 4; 0, 7, 2, 9; 1, 1, 0.5, 1; " + kIdentity +
           " }\nSkinWeights { \"B\"; 1; 1; 1; " + kIdentity + " } }\n");
  XScene scene;
  std::string reason;
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  EXPECT_EQ(
      scene.warnings,
      (std::vector<std::string>{
          "line 4: SkinWeights of 'B': 2 of 4 weights name vertices past the 3 of the mesh (the first 7); dropped"}));
  ASSERT_EQ(scene.meshes.at(0).skins.size(), 2u);
  // An index and its weight are dropped as a pair: vertex 2 keeps its 0.5 and does not take over
  // the weight of the dropped 7.
  EXPECT_EQ(scene.meshes[0].skins[0].vertices, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(scene.meshes[0].skins[0].weights, (std::vector<float>{1, 0.5f}));
  EXPECT_EQ(scene.meshes[0].skins[1].vertices, (std::vector<uint32_t>{1}));
}

// Index and weight lists of other lengths than their count: the shorter
// list's length is used, with a warning; the offset is the last 16 values.
TEST(XScene, SkinWeightListsOfDifferentLengthsUseTheShorter) {
  // The translation 5,6,7 differs in each element, so a matrix read from the wrong place in the
  // number list would show.
  const std::string offset = "1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;;";
  XBinWriter bin;
  bin.Name("Frame").Name("B").Open().Close().Name("Mesh").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  bin.Ints({1, 3, 0, 1, 2}).Name("SkinWeights").Open().String("B").Ints({3, 0, 1, 2}).Floats({0.25, 0.5});
  // These 16 values follow the two weights directly, 18 floats in a row with nothing between them.
  // Taking the matrix from the end is what leaves exactly two weights.
  bin.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}).Close().Close();
  // The length used is the smallest of the stated count and the two lists: 3, 3 and 2 give 2; 3, 2
  // and 3 give 2; 1, 2 and 2 give 1.
  const struct {
    const char* name;
    std::string file;
    const char* warning;
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
  } cases[] = {
      {"fewer weights",
       Text(std::string("Frame B {}\n") + kTri + "SkinWeights { \"B\"; 3; 0, 1, 2; 0.25, 0.5; " + offset + " } }"),
       "line 4: SkinWeights of 'B': 3 vertex indices and 2 weights for 3; the first 2 used",
       {0, 1},
       {0.25f, 0.5f}},
      {"fewer indices",
       Text(std::string("Frame B {}\n") + kTri + "SkinWeights { \"B\"; 3; 2, 1; 0.25, 0.5, 1; " + offset + " } }"),
       "line 4: SkinWeights of 'B': 2 vertex indices and 3 weights for 3; the first 2 used",
       {2, 1},
       {0.25f, 0.5f}},
      {"longer lists",
       Text(std::string("Frame B {}\n") + kTri + "SkinWeights { \"B\"; 1; 2, 1; 0.25, 0.5; " + offset + " } }"),
       "line 4: SkinWeights of 'B': 2 vertex indices and 2 weights for 1; the first 1 used",
       {2},
       {0.25f}},
      {"binary",
       bin.File(),
       "byte 128: SkinWeights of 'B': 3 vertex indices and 2 weights for 3; the first 2 used",
       {0, 1},
       {0.25f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XScene scene;
    std::string reason;
    ASSERT_TRUE(ReadXScene(c.file.data(), c.file.size(), &scene, &reason)) << reason;
    EXPECT_EQ(scene.warnings, (std::vector<std::string>{c.warning}));
    const XSkinWeights& w = scene.meshes.at(0).skins.at(0);
    EXPECT_EQ(w.vertices, c.vertices);
    EXPECT_EQ(w.weights, c.weights);
    // The offset must come out the same in each case, however many weights come before it.
    EXPECT_EQ(w.offset[12], 5);
    EXPECT_EQ(w.offset[14], 7);
  }
}

// A position split into many vertices (a normal per corner) and named many
// times over: each naming reaches every split, so the influences multiply.
// The file is refused for its budget before the skin is built.
std::string SplitAndNamed(int faces, int namings) {
  std::string s = "Frame B {}\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n" + std::to_string(faces) + ";";
  // Every face uses the same three positions, so the vertex count can grow only through the
  // normals.
  for (int f = 0; f < faces; ++f) s += std::string(f ? "," : "") + " 3;0,1,2;";
  s += ";\nMeshNormals { " + std::to_string(3 * faces) + ";";
  // All normals point along z but differ in length, from 1 to 3 * faces. Since lengths are kept,
  // no two are equal and no two corners can share a vertex.
  for (int n = 0; n < 3 * faces; ++n) s += std::string(n ? "," : "") + " 0;0;" + std::to_string(n + 1) + ";";
  s += "; " + std::to_string(faces) + ";";
  // Face f takes normals 3f to 3f + 2, so each of the three positions ends up as one vertex per
  // face.
  for (int f = 0; f < faces; ++f)
    s += std::string(f ? "," : "") + " 3;" + std::to_string(3 * f) + "," + std::to_string(3 * f + 1) + "," +
         std::to_string(3 * f + 2) + ";";
  s += "; }\nSkinWeights { \"B\"; " + std::to_string(namings) + ";";
  // Each entry names position 0, which has one vertex per face, so the skin reaches faces *
  // namings influences.
  for (int i = 0; i < namings; ++i) s += std::string(i ? "," : "") + " 0";
  s += ";";
  for (int i = 0; i < namings; ++i) s += std::string(i ? "," : "") + " 1";
  return Text(s + "; " + kIdentity + " } }\n");
}

TEST(XScene, SkinInfluencesAreChargedToTheBudget) {
  XScene scene;
  std::string reason;
  // The same shape at a small size must load: 4 faces * 3 corners = 12 vertices. It shows that the
  // large file is refused for its size and not for its syntax.
  const std::string small = SplitAndNamed(4, 3);
  ASSERT_TRUE(ReadXScene(small.data(), small.size(), &scene, &reason)) << reason;
  EXPECT_EQ(scene.mesh.vertexCount, 12u);
  const std::string bomb = SplitAndNamed(1000, 20000);  // 20 million influences from 200 KB
  EXPECT_FALSE(ReadXScene(bomb.data(), bomb.size(), &scene, &reason));
  EXPECT_EQ(
      reason.rfind("line 3: Mesh: its skin weights reach 20000000 vertex influences: the file needs more memory", 0),
      0u)
      << reason;
}

TEST(XScene, RatesThatAreNoRateGiveOneWarningWithACount) {
  std::string body = std::string(kTri) + "}\n";
  for (int i = 0; i < 3; ++i) body += "AnimTicksPerSecond { 0; }\n";
  const std::string file = Text(body);
  XScene scene;
  std::string reason;
  ASSERT_TRUE(ReadXScene(file.data(), file.size(), &scene, &reason)) << reason;
  // The first bad rate is reported with its line and the other two only as a count, so a file that
  // repeats the mistake does not flood the list.
  EXPECT_EQ(scene.warnings,
            (std::vector<std::string>{"line 4: AnimTicksPerSecond 0.000000 is no rate (nor are 2 more); using 4800"}));
  EXPECT_EQ(scene.ticksPerSecond, 4800.0);
}

}  // namespace
