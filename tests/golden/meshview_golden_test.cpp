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

Picture Render(ViewModel& model, host::Window& window, double timeMs, int set = 0) {
  Viewer viewer(model);
  std::string reason;
  EXPECT_TRUE(viewer.Start(window.Handle(), kWidth, kHeight, false, &reason)) << reason;
  ViewCamera camera;
  camera.Frame(model.box);
  ViewState state;
  state.set = set;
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
  const uint32_t background = 0x202020;
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3;
    long changed = 0, changedBackground = 0;
    for (size_t p = 0; p < frames[a].pixels.size(); ++p) {
      if (frames[a].pixels[p] == frames[b].pixels[p]) continue;
      ++changed;
      if (frames[a].pixels[p] == background && frames[b].pixels[p] == background) ++changedBackground;
    }
    EXPECT_GT(changed, long(frames[a].pixels.size() / 100))
        << "the figure moves between " << times[a] << " and " << times[b] << " ms";
    EXPECT_EQ(changedBackground, 0);
  }
  // Corners stay background at every time: the figure is framed.
  for (const Picture& f : frames)
    for (size_t corner : {size_t(0), size_t(kWidth - 1), f.pixels.size() - kWidth, f.pixels.size() - 1})
      EXPECT_EQ(f.pixels[corner], background);
}

// Textured, mipmapped and with specular materials: a model's bind pose as a
// thumbnail shows it.
TEST(MeshviewGolden, TexturedSpecularModel) {
  const std::filesystem::path file = test_support::CorpusDir() / "dbp_ninja.X";
  MC_REQUIRE_CORPUS_FILE(file);
  ViewModel model;
  std::string reason;
  ASSERT_TRUE(LoadViewModel(file.string(), &model, &reason)) << reason;
  // Its texture is found, in another case than the file names it.
  ASSERT_EQ(model.warnings, std::vector<std::string>{"texture 'NINJA.BMP' found as 'ninja.bmp'"});
  host::WindowConfig config;
  config.headless = true;
  config.width = kWidth;
  config.height = kHeight;
  std::unique_ptr<host::Window> window = host::CreateWindow(config, &reason);
  EXPECT_EQ(CheckGolden("meshview_textured", Render(model, *window, 0, -1), RECT{0, 0, 0, 0}), "");
}

}  // namespace
