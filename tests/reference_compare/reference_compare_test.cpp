// Our device against the GL reference: each named case runs a program
// headless on a stepped clock, replays every frame it presents through
// OSMesa, and compares the two pictures outside the overlay's corner.
//
// A frame passes when fewer than `allowed` of its pixels have a channel off
// by more than `threshold` levels. The worst fraction of each program is
// printed. On failure our frame, the reference's and their difference are
// written to <build>/tests/reference_compare/artefacts/.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "reference/program_replay.h"
#include "tests/support/pictures.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;  // every program's back buffer
constexpr int kArtefactFrames = 4;

struct ReferenceCase {
  const char* name;
  std::unique_ptr<DemoFrame> (*make)(const RunOptions&);
  bool (*replay)(const DemoFrame&, GlReference*);
  int frames;
  int32_t step;
  bool needsModel;
  int threshold;
  double allowed;  // a frame passes below this fraction
};

// Failure lines name the case rather than dump its bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

template <class Program>
std::unique_ptr<DemoFrame> Make(const RunOptions& o) {
  return std::make_unique<Program>(o);
}

template <class Program>
bool Replay(const DemoFrame& form, GlReference* gl) {
  return ReplayFrame(static_cast<const Program&>(form), gl);
}

const ReferenceCase kCases[] = {
    {"cube_tween", Make<CubeTween>, Replay<CubeTween>, 40, 40, false, 16, 0.01},
    {"blend_tween", Make<BlendTween>, Replay<BlendTween>, 40, 40, false, 16, 0.01},
    {"keyframe_mesh", Make<KeyframeMesh>, Replay<KeyframeMesh>, 60, 50, true, 24, 0.02},
};

std::string Stem(const std::string& name, int frame) {
  char stem[96];
  std::snprintf(stem, sizeof stem, "%s_%03d", name.c_str(), frame);
  return stem;
}

// The model must be there when the build generates it; a build without the
// generator has nothing to compare.
bool ModelPresent(std::string* missing) {
  for (const char* pose : {"frame0.x", "frame1.x", "frame2.x", "frame3.x"}) {
    const std::string path = std::string(MC_MODEL_DIR) + "/" + pose;
    if (!std::filesystem::exists(path)) return *missing = path, false;
  }
  return true;
}

RunOptions Options(const ReferenceCase& c) { return SteppedHeadless(c.name, c.step, c.needsModel ? MC_MODEL_DIR : ""); }

class ReferenceCompare : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceCompare, FramesMatchTheReference) {
  const ReferenceCase& c = GetParam();
  std::string missing;
  if (c.needsModel && !ModelPresent(&missing)) {
    if (MC_MODEL_REQUIRED) FAIL() << "keyframe model missing: " << missing << " (built by keyframe_model_data)";
    GTEST_SKIP() << "no keyframe model in this build: " << missing;
  }
  std::unique_ptr<DemoFrame> form = c.make(Options(c));
  ASSERT_TRUE(form->Start()) << form->FailureReason();
  if (c.needsModel) {
    const auto& model = static_cast<const KeyframeMesh&>(*form);
    ASSERT_EQ(model.UsableKeyFrames().size(), 4u)
        << "the model in " << MC_MODEL_DIR << " did not load completely (its warnings are above)";
  }
  const host::Window& window = *form->Window();
  GlReference gl;
  std::string error;
  ASSERT_TRUE(gl.Init(kWidth, kHeight, &error)) << error;

  Picture ours, reference;
  reference.width = kWidth;
  reference.height = kHeight;
  double worst = 0;
  int worstFrame = 0, failures = 0;
  for (int frame = 0; frame < c.frames; ++frame) {
    form->RunIteration();
    ASSERT_EQ(window.SurfaceWidth(), kWidth);
    ASSERT_EQ(window.SurfaceHeight(), kHeight);
    ours = CapturePicture(window);
    ASSERT_TRUE(c.replay(*form, &gl)) << c.name << " frame " << frame << " could not be replayed";
    gl.Read(&reference.pixels);
    const double fraction = ComparePictures(ours, reference, kOverlayArea, c.threshold).Fraction();
    if (fraction > worst) worst = fraction, worstFrame = frame;
    if (fraction < c.allowed) continue;
    // A broken device fails every frame; the first few pictures tell the story.
    if (++failures <= kArtefactFrames)
      WriteDifferenceArtefacts(MC_ARTEFACT_DIR, Stem(c.name, frame), ours, reference, kOverlayArea, &error);
    char what[160];
    std::snprintf(what, sizeof what,
                  "%s frame %d: %.3f %% of pixels differ by more than %d levels (allowed: below %.1f %%)", c.name,
                  frame, fraction * 100, c.threshold, c.allowed * 100);
    ADD_FAILURE() << what << "; ours (actual), the reference (expected) and their diff of the first " << kArtefactFrames
                  << " failing frames in " << MC_ARTEFACT_DIR;
  }
  std::printf("[ measured ] %s: worst %.4f %% of pixels beyond %d levels (frame %d of %d), %d frame(s) failed\n",
              c.name, worst * 100, c.threshold, worstFrame, c.frames, failures);
  RecordProperty("worst_fraction", std::to_string(worst));
  form->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceCompare, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

}  // namespace
