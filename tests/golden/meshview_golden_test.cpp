// meshview's pictures of an animated, skinned corpus file at three times of
// its set: each matches its golden bit for bit (golden_files.h), and the times differ from one another only where the
// figure is: the background stays.
#include <gtest/gtest.h>

#include <filesystem>

#include "meshview/viewer.h"
#include "platform/host/window.h"
#include "tests/golden/golden_files.h"
#include "tests/support/corpus.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

Picture Render(ViewModel& model, host::Window& window, double timeMs) {
  Viewer viewer(model);
  std::string reason;
  EXPECT_TRUE(viewer.Start(window.Handle(), kWidth, kHeight, false, &reason)) << reason;
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = 0;
  state.timeMs = timeMs;
  viewer.Draw(camera, state);
  return CapturePicture(window);
}

TEST(MeshviewGolden, SkinnedFigureAtThreeTimes) {
  const std::filesystem::path file = test_support::CorpusDir() / "asp_BCN_Epileptic.X";
  MC_REQUIRE_CORPUS_FILE(file);
  ViewModel model;
  std::string reason;
  ASSERT_TRUE(LoadViewModel(file.string(), &model, &reason)) << reason;
  ASSERT_FALSE(model.scene.sets.empty());
  host::WindowConfig config;
  config.headless = true;
  config.width = kWidth;
  config.height = kHeight;
  std::unique_ptr<host::Window> window = host::CreateWindow(config, &reason);
  const double times[3] = {0, 1100, 2200};
  Picture frames[3];
  for (int i = 0; i < 3; ++i) {
    frames[i] = Render(model, *window, times[i]);
    EXPECT_EQ(CheckGolden("meshview_skinned_" + std::to_string(i), frames[i], RECT{0, 0, 0, 0}), "");
  }
  // 0x202020 as the back buffer holds it (5-6-5 until the device offers 8 bits a channel).
  const uint32_t background = frames[0].pixels[0];
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int(background >> shift & 0xFF), 0x20, 2);
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3;
    long changed = 0, changedBackground = 0;
    for (size_t p = 0; p < frames[a].pixels.size(); ++p) {
      if (frames[a].pixels[p] == frames[b].pixels[p]) continue;
      ++changed;
      if (frames[a].pixels[p] == background && frames[b].pixels[p] == background) ++changedBackground;
    }
    EXPECT_GT(changed, long(frames[a].pixels.size() / 100)) << "the figure moves between " << times[a] << " and "
                                                            << times[b] << " ms";
    EXPECT_EQ(changedBackground, 0);
  }
  // Corners stay background at every time: the figure is framed.
  for (const Picture& f : frames)
    for (size_t corner : {size_t(0), size_t(kWidth - 1), f.pixels.size() - kWidth, f.pixels.size() - 1})
      EXPECT_EQ(f.pixels[corner], background);
}

}  // namespace
