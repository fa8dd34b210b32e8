// The conversion of every file that loads (the corpus, the keyframe model's
// poses, the 200,000-vertex pose, the fuzzers' seeds) read back with tinygltf: the .x file's
// counts, the rest pose meshview draws (its bind pose, mirrored in z), and
// each animated frame's transform at its key times as meshview poses it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "meshconvert/convert_file.h"
#include "meshview/model.h"
#include "platform/util/xfile/x_matrix.h"
#include "tests/convert/gltf_readback.h"
#include "tests/support/corpus.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// One input file. The name becomes part of the test's name, so it must stay unique after TestName
// has replaced its punctuation.
struct Case {
  std::string name, path;
  // False where glTF cannot hold what meshview draws: weights that do not
  // sum to 1 (glTF's must) and sheared animated frames. Counts only.
  bool exact = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the object's
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The list is built while tests are registered, before any SetUp. A seed folder that does not
// exist makes the directory iterator throw at that point.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const std::string& file : test_support::LoadingCorpusFiles())
    cases.push_back({file, (test_support::CorpusDir() / file).string()});
  if (cases.empty()) cases.push_back({"corpus_missing", (test_support::CorpusDir() / "expected.tsv").string()});
  for (int i = 0; i < 4; ++i)
    cases.push_back(
        {"pose" + std::to_string(i), std::string(KEYFRAME_MODEL_DIR) + "/frame" + std::to_string(i) + ".x"});
  cases.push_back({"pose_200k", std::string(KEYFRAME_MODEL_200K_DIR) + "/frame0.x"});
  std::vector<fs::path> seeds;
  for (const auto& seed : fs::directory_iterator(MC_FUZZ_SEEDS "/xfile")) seeds.push_back(seed.path());
  // Directory order is unspecified; sorting keeps the order of the tests the same between runs.
  std::sort(seeds.begin(), seeds.end());
  for (const fs::path& seed : seeds)
    cases.push_back({"seed_" + seed.stem().string(), seed.string(), seed.stem() != "scene_edges"});
  return cases;
}

// GoogleTest accepts letters, digits and underscores in these names, so "pose.x" becomes "pose_x".
// The cast matters because isalnum is undefined for negative char values.
std::string TestName(const testing::TestParamInfo<Case>& info) {
  std::string n;
  for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

// p' = m * p (column-major m).
void Transform(const double* m, const double* p, double* out) {
  // Elements 12 to 14 are the translation; the bottom row is taken as 0,0,0,1 and not read. `out`
  // must not be `p`, since out[0] is written before p[0] is read for the next row.
  for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// Column-major a * b: a point goes through b first, then a. `out` must be separate from both
// inputs, which are still being read while it fills.
void Multiply(const double* a, const double* b, double* out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
}

// Gives the first node that draws the mesh, or -1, which callers must check before indexing.
int NodeOfMesh(const tinygltf::Model& m, int mesh) {
  for (size_t n = 0; n < m.nodes.size(); ++n)
    if (m.nodes[n].mesh == mesh) return int(n);
  return -1;
}

// SetUp reads one .x file in two ways, through meshview's loader and through the converter and
// tinygltf, and the tests compare the two results. A fatal failure in SetUp skips the test body,
// but TearDown still removes the folder.
class Conversion : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    MC_REQUIRE_CORPUS_FILE(GetParam().path);
    ASSERT_TRUE(LoadViewModel(GetParam().path, &view_, &reason_)) << reason_;
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The folder carries both the case and the test, cut before the "/", so tests of one file that
    // run in parallel do not share out.glb.
    dir_ = test_support::ScratchPath("convert_" + TestName({GetParam(), 0}) + "_" + test.substr(0, test.find('/')));
    fs::create_directories(dir_);
    const std::string out = (dir_ / "out.glb").string();
    std::vector<std::string> warnings;
    ASSERT_TRUE(ConvertXFile(GetParam().path, out, 0, &warnings, &reason_)) << reason_;
    ASSERT_TRUE(ReadGltf(out, &gltf_, &reason_)) << reason_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  ViewModel view_;
  tinygltf::Model gltf_;
  std::string reason_;
  fs::path dir_;
};

TEST_P(Conversion, CountsAreTheFilesOwn) {
  const XScene& s = view_.scene;
  size_t vertices = 0, triangles = 0;
  for (const tinygltf::Mesh& mesh : gltf_.meshes) {
    // The first primitive's positions stand for the whole mesh; adding up those of every primitive
    // would count shared vertices again. Triangles are summed over all primitives.
    vertices += gltf_.accessors[size_t(mesh.primitives[0].attributes.at("POSITION"))].count;
    for (const tinygltf::Primitive& p : mesh.primitives)
      if (p.indices >= 0) triangles += gltf_.accessors[size_t(p.indices)].count / 3;
  }
  EXPECT_EQ(vertices, s.mesh.vertexCount);
  EXPECT_EQ(triangles, s.mesh.attributes.size());
  EXPECT_EQ(gltf_.materials.size(), s.mesh.materials.size());
  EXPECT_EQ(gltf_.meshes.size(), s.meshes.size());
  // Nodes 0 to frames - 1 are the file's frames in order, and further nodes may follow. Where a
  // node's name differs from the file's, the original is kept in extras.
  ASSERT_GE(gltf_.nodes.size(), s.frames.size());
  for (size_t f = 0; f < s.frames.size(); ++f) {
    const tinygltf::Node& node = gltf_.nodes[f];
    const std::string original = node.extras.Has("name") ? node.extras.Get("name").Get<std::string>() : node.name;
    EXPECT_EQ(original, s.frames[f].name) << f;
  }
  // Each skin's joints among the frames: the bones, and the mesh's own frame.
  size_t skin = 0;
  // Meshes without weights get no skin, so `skin` advances separately from the mesh loop. Joints
  // that are not frames are left out of the comparison.
  for (const XSceneMesh& m : s.meshes) {
    if (m.skins.empty()) continue;
    ASSERT_LT(skin, gltf_.skins.size());
    std::set<int> expected, frames;
    for (const XSkinWeights& w : m.skins)
      if (w.frame >= 0) expected.insert(w.frame);
    if (m.frame >= 0) expected.insert(m.frame);
    for (int j : gltf_.skins[skin].joints)
      if (size_t(j) < s.frames.size()) frames.insert(j);
    EXPECT_EQ(frames, expected) << m.name;
    ++skin;
  }
  EXPECT_EQ(skin, gltf_.skins.size());
  // Animations: the sets with keys, each channel's keys those of the file
  // (distinct times; a matrix key gives three channels; a frame's last
  // Animation in a set is the one that moves it).
  size_t a = 0;
  for (const XAnimationSet& set : s.sets) {
    std::map<int32_t, size_t> ofFrame;
    for (const XAnimation& anim : set.animations) {
      size_t here = 0;
      std::set<XKeyType> kinds;
      for (const XAnimationKey& k : anim.keys) {
        // Keys whose times are one in seconds (as floats) are one key.
        std::set<float> seconds;
        // Ticks that differ can fall on one float: at one tick per second, 16777216 and 16777217
        // both become 16777216.
        for (uint32_t t : k.times) seconds.insert(float(double(t) / s.ticksPerSecond));
        const size_t distinct = seconds.size();
        // A matrix key yields translation, rotation and scale, so 4 distinct times count as 12.
        // The assignment and the break make it replace whatever other keys were counted for this
        // Animation.
        if (k.type == XKeyType::kMatrix && distinct) {
          here = 3 * distinct;
          break;
        }
        // Only the first key block of a type adds to the count; a repeated one is ignored.
        if (distinct && kinds.insert(k.type).second) here += distinct;
      }
      if (anim.frame >= 0) ofFrame[anim.frame] = here;
    }
    size_t keys = 0;
    for (const auto& [frame, here] : ofFrame) keys += here;
    // A set without keys produces no animation, so `a` must not advance for it.
    if (keys == 0) continue;
    ASSERT_LT(a, gltf_.animations.size());
    EXPECT_EQ(gltf_.animations[a].name, set.name);
    size_t written = 0;
    for (const tinygltf::AnimationSampler& sampler : gltf_.animations[a].samplers)
      written += gltf_.accessors[size_t(sampler.input)].count;
    EXPECT_EQ(written, keys) << set.name;
    ++a;
  }
  EXPECT_EQ(a, gltf_.animations.size());
}

// What a glTF viewer draws at rest equals meshview's bind pose, mirrored.
TEST_P(Conversion, RestPoseIsMeshviewsBindPose) {
  if (!GetParam().exact) return;
  const XScene& s = view_.scene;
  const std::vector<std::vector<double>> global = GlobalMatrices(gltf_);
  // The tolerance grows with the model: the longest side of the box, but at least 1. A model 50
  // units wide may differ by 0.005.
  const double size = std::max({1.0, double(view_.box[3] - view_.box[0]), double(view_.box[4] - view_.box[1]),
                                double(view_.box[5] - view_.box[2])});
  size_t bad = 0;
  for (size_t i = 0; i < s.meshes.size(); ++i) {
    const XSceneMesh& m = s.meshes[i];
    const tinygltf::Primitive& p = gltf_.meshes[i].primitives[0];
    const std::vector<double> pos = AccessorValues(gltf_, p.attributes.at("POSITION"));
    const int node = NodeOfMesh(gltf_, int(i));
    ASSERT_GE(node, 0);
    std::vector<double> joints, weights, inverse;
    std::vector<std::vector<double>> palette;
    if (gltf_.nodes[size_t(node)].skin >= 0) {
      const tinygltf::Skin& skin = gltf_.skins[size_t(gltf_.nodes[size_t(node)].skin)];
      joints = AccessorValues(gltf_, p.attributes.at("JOINTS_0"));
      weights = AccessorValues(gltf_, p.attributes.at("WEIGHTS_0"));
      inverse = AccessorValues(gltf_, skin.inverseBindMatrices);
      for (size_t j = 0; j < skin.joints.size(); ++j) {
        std::vector<double> jm(16);
        // The inverse bind matrix takes a vertex into the joint's space and the joint's global
        // matrix brings it back out. In glTF a skinned mesh's own node transform does not apply,
        // so it is not used in this branch.
        Multiply(global[size_t(skin.joints[j])].data(), &inverse[j * 16], jm.data());
        palette.push_back(jm);
      }
    }
    for (uint32_t v = 0; v < m.vertexCount; ++v) {
      double out[3] = {0, 0, 0};
      if (palette.empty()) {
        Transform(global[size_t(node)].data(), &pos[v * 3], out);
      } else {
        for (int k = 0; k < 4; ++k) {
          double moved[3];
          Transform(palette[size_t(joints[v * 4 + k])].data(), &pos[v * 3], moved);
          for (int c = 0; c < 3; ++c) out[c] += weights[v * 4 + k] * moved[c];
        }
      }
      float expected[3];
      // The position is the first three floats of a vertex. firstVertex turns the mesh's own
      // numbering into that of the shared buffer, where vertices lie `stride` apart.
      std::memcpy(expected, &view_.bindVertices[size_t(m.firstVertex + v) * s.mesh.stride], sizeof expected);
      expected[2] = -expected[2];
      // The && counts a mismatch only when the tolerance is exceeded. All are counted but just the
      // first five are printed, so a broken large model does not flood the log.
      for (int c = 0; c < 3; ++c)
        if (std::fabs(out[c] - expected[c]) > 1e-4 * size && bad++ < 5)
          ADD_FAILURE() << "mesh " << i << " vertex " << v << " axis " << c << ": " << out[c] << " vs " << expected[c];
    }
  }
  EXPECT_EQ(bad, 0u);
}

// A channel's value at time t: linear between keys (rotations normalised;
// between keys of one set a viewer's slerp and this agree at the keys).
std::vector<double> Sample(const std::vector<double>& times, const std::vector<double>& values, int width, double t) {
  // k ends at the last key not after t, or at the first key if t is earlier, and that key's value
  // is returned whole. With times 0, 1, 2 and width 4, t = 1 gives values 4 to 7. At least one key
  // is required.
  size_t k = 0;
  while (k + 1 < times.size() && times[k + 1] <= t) ++k;
  return std::vector<double>(values.begin() + long(k) * width, values.begin() + long(k + 1) * width);
}

// Each animated frame at its keys: the node's transform from the channels
// equals meshview's local matrix of the frame, mirrored.
TEST_P(Conversion, AnimatedFramesFollowMeshviewsPose) {
  if (!GetParam().exact) return;
  const XScene& s = view_.scene;
  size_t a = 0, bad = 0;
  for (size_t set = 0; set < s.sets.size() && a < gltf_.animations.size(); ++set) {
    const tinygltf::Animation& anim = gltf_.animations[a];
    // Sets without keys have no animation, so a set whose name is not the next animation's is
    // passed over and `a` stays put.
    if (anim.name != s.sets[set].name) continue;
    ++a;
    const double period = s.sets[set].LastTick() / s.ticksPerSecond;
    std::map<int, std::vector<const tinygltf::AnimationChannel*>> byNode;
    for (const tinygltf::AnimationChannel& c : anim.channels) byNode[c.target_node].push_back(&c);
    for (const auto& [node, channels] : byNode) {
      const std::vector<double> times = AccessorValues(gltf_, anim.samplers[size_t(channels[0]->sampler)].input);
      for (double t : times) {
        // With keys at 0, 1 and 2 seconds the one at 2 is skipped. The test on period keeps a set
        // whose single key is at 0, where t >= period would otherwise drop it.
        if (t >= period && period > 0) continue;  // meshview wraps a closed set there
        // Working on a copy leaves properties without a channel at their rest values.
        tinygltf::Node posed = gltf_.nodes[size_t(node)];
        for (const tinygltf::AnimationChannel* c : channels) {
          const tinygltf::AnimationSampler& sampler = anim.samplers[size_t(c->sampler)];
          const int width = c->target_path == "rotation" ? 4 : 3;
          const std::vector<double> v =
              Sample(AccessorValues(gltf_, sampler.input), AccessorValues(gltf_, sampler.output), width, t);
          (c->target_path == "rotation" ? posed.rotation
           : c->target_path == "scale"  ? posed.scale
                                        : posed.translation) = v;
        }
        const std::vector<double> got = NodeLocal(posed);
        // Evaluate takes milliseconds, so 0.5 s is passed as 500. It has to run before Local is
        // read, and it is given the set's index, which may be ahead of the animation's.
        view_.pose->Evaluate(int(set), t * 1000.0);
        // The node number serves as the frame number, which relies on frames being the first nodes
        // in file order.
        const double* local = view_.pose->Local(node);
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) {
            // Mirroring z on both sides flips an element when exactly one of its indices is 2. The
            // z translation at [3][2] changes sign, while [2][2] is flipped twice and stays.
            const double mirror = ((i == 2) != (j == 2)) ? -1.0 : 1.0;
            const double want = local[i * 4 + j] * mirror;
            // The tolerance is 0.001 for values up to 1 and relative beyond that: a translation of
            // 200 may be off by 0.2.
            if (std::fabs(got[size_t(i * 4 + j)] - want) > 1e-3 * std::max(1.0, std::fabs(want)) && bad++ < 5)
              ADD_FAILURE() << anim.name << " node " << node << " t=" << t << " [" << i << "][" << j
                            << "]: " << got[size_t(i * 4 + j)] << " vs " << want;
          }
      }
    }
  }
  EXPECT_EQ(bad, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, Conversion, testing::ValuesIn(Cases()), TestName);

}  // namespace
