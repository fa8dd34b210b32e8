// meshview's pictures of an animated, skinned corpus file at three times of
// its set: each matches its golden bit for bit (golden_files.h), and the times differ from one another only where the
// figure is: the background stays. Then a textured corpus model, and
// transparency on models made here: see-through materials and textures
// with alpha.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "meshview/viewer.h"
#include "platform/host/window.h"
#include "tests/golden/golden_files.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/corpus.h"
#include "tests/support/view_picture.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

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
    frames[i] = ViewPicture(model, *window, kWidth, kHeight, 0, times[i]);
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
  EXPECT_EQ(CheckGolden("meshview_textured", ViewPicture(model, *window, kWidth, kHeight, -1, 0), RECT{0, 0, 0, 0}),
            "");
}

// ---- transparency ----------------------------------------------------------
// A red wall behind a cube of the given material, framed as meshview frames
// it: the picture's centre looks through the cube's near and far sides onto
// the wall.
std::string BoxFaces() {
  return "6;4;0,1,2,3;,4;4,5,6,7;,4;8,9,10,11;,4;12,13,14,15;,4;16,17,18,19;,4;20,21,22,23;;\n";
}

std::string Box(const char* name, const char* matrix, const char* material) {
  static const char* kCorners[24] = {"-1;-1;-1", "-1;1;-1", "1;1;-1",  "1;-1;-1",  "1;-1;1",  "1;1;1",
                                     "-1;1;1",   "-1;-1;1", "-1;-1;1", "-1;1;1",   "-1;1;-1", "-1;-1;-1",
                                     "1;-1;-1",  "1;1;-1",  "1;1;1",   "1;-1;1",   "-1;1;-1", "-1;1;1",
                                     "1;1;1",    "1;1;-1",  "-1;-1;1", "-1;-1;-1", "1;-1;-1", "1;-1;1"};
  static const char* kNormals[6] = {"0;0;-1", "0;0;1", "-1;0;0", "1;0;0", "0;1;0", "0;-1;0"};
  static const char* kUv[4] = {"0;1", "0;0", "1;0", "1;1"};
  std::ostringstream x;
  x << "Frame " << name << " {\nFrameTransformMatrix { " << matrix << ";; }\nMesh {\n24;\n";
  for (int i = 0; i < 24; ++i) x << kCorners[i] << ";" << (i < 23 ? "," : ";") << "\n";
  x << BoxFaces() << "MeshNormals {\n24;\n";
  for (int i = 0; i < 24; ++i) x << kNormals[i / 4] << ";" << (i < 23 ? "," : ";") << "\n";
  x << BoxFaces() << "}\nMeshTextureCoords {\n24;\n";
  for (int i = 0; i < 24; ++i) x << kUv[i % 4] << ";" << (i < 23 ? "," : ";") << "\n";
  x << "}\nMeshMaterialList { 1; 6; 0,0,0,0,0,0; Material { " << material << " } }\n}\n}\n";
  return x.str();
}

// `glass`: the cube's material body (diffuse;; power; specular;; emissive;; [TextureFilename]).
void WriteWallAndCube(const std::filesystem::path& file, const std::string& glass) {
  std::ofstream out(file);
  out << "xof 0303txt 0032\n"
      << Box("Wall", "3,0,0,0, 0,3,0,0, 0,0,0.1,0, 0,0,2.5,1", "1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;")
      << Box("Glass", "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1", glass.c_str());
}

struct Shown {
  Picture picture;
  std::vector<std::string> warnings;
};

Shown ShowBindPose(const std::filesystem::path& file) {
  ViewModel model;
  std::string reason;
  EXPECT_TRUE(LoadViewModel(file.string(), &model, &reason)) << reason;
  host::WindowConfig config;
  config.headless = true;
  config.width = kWidth;
  config.height = kHeight;
  std::unique_ptr<host::Window> window = host::CreateWindow(config, &reason);
  Shown shown{ViewPicture(model, *window, kWidth, kHeight, -1, 0), model.warnings};
  return shown;
}

uint32_t Centre(const Picture& p) { return p.pixels[size_t(kHeight / 2) * kWidth + kWidth / 2]; }
int Red(uint32_t c) { return int(c >> 16 & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }

// The wall shows through a half-transparent cube and not through an opaque
// one; an alpha of 0 is drawn opaque, with one warning.
TEST(MeshviewGolden, HalfTransparentMaterialShowsWhatIsBehind) {
  struct Case {
    const char* alpha;
    bool wallShows;
    size_t warnings;
    const char* golden;
  };
  const Case cases[] = {
      {"0.5", true, 0, "meshview_half_transparent"}, {"1.0", false, 0, nullptr}, {"0.0", false, 1, nullptr}};
  ScratchDir dir;
  Picture opaque;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    WriteWallAndCube(dir.path() / "glass.x",
                     std::string("0.0;0.4;1.0;") + c.alpha + ";; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;");
    const Shown shown = ShowBindPose(dir.path() / "glass.x");
    const uint32_t centre = Centre(shown.picture);
    EXPECT_GT(Blue(centre), 40);
    EXPECT_EQ(Red(centre) > 40, c.wallShows) << std::hex << centre;
    EXPECT_EQ(shown.warnings.size(), c.warnings);
    if (c.golden) {
      EXPECT_EQ(CheckGolden(c.golden, shown.picture, RECT{0, 0, 0, 0}), "");
    }
    if (c.warnings == 0 && !c.wallShows) opaque = shown.picture;
    if (c.warnings == 1) {
      EXPECT_EQ(shown.picture.pixels, opaque.pixels) << "alpha 0 is drawn as alpha 1";
    }
  }
}

// The far side of a see-through cube shows behind its near side: a cube
// that only glows (black diffuse, blue emissive), alone on the background,
// covers the background's blue twice at its centre (1/4 of it left), not
// once (1/2).
TEST(MeshviewGolden, HalfTransparentCubeShowsItsFarSide) {
  ScratchDir dir;
  {
    std::ofstream out(dir.path() / "glow.x");
    out << "xof 0303txt 0032\n"
        << Box("Glow", "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1", "0.0;0.0;0.0;0.5;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;1.0;;");
  }
  const Shown shown = ShowBindPose(dir.path() / "glow.x");
  const int background = int(kBackground & 0xFF);
  const int once = (255 + background) / 2, twice = (255 + once) / 2;
  EXPECT_NEAR(Blue(Centre(shown.picture)), twice, 2) << "once would be " << once;
}

// See-through subsets write no depth: a red see-through cube behind a blue
// one, and drawn after it, still shows through it.
TEST(MeshviewGolden, SeeThroughSubsetsDoNotHideOneAnother) {
  ScratchDir dir;
  {
    std::ofstream out(dir.path() / "two.x");
    out << "xof 0303txt 0032\n"
        << Box("Near", "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1", "0.0;0.4;1.0;0.5;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;")
        << Box("Far", "1.5,0,0,0, 0,1.5,0,0, 0,0,1.5,0, 0,0,3,1", "1.0;0.0;0.0;0.5;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;");
  }
  const uint32_t centre = Centre(ShowBindPose(dir.path() / "two.x").picture);
  EXPECT_GT(Red(centre), 40) << std::hex << centre;
}

// A texture whose alpha is only 0 or 255 is alpha-tested: through its holes
// the wall shows as it is, untouched; elsewhere the cube is opaque. One
// with other alphas blends everywhere.
TEST(MeshviewGolden, TextureWithAlpha) {
  ScratchDir dir;
  constexpr int kSide = 8;
  std::vector<uint32_t> holes(kSide * kSide), half(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      holes[size_t(y) * kSide + x] = (x / 2 + y / 2) % 2 ? 0x00000000u : 0xFF00E000u;
      half[size_t(y) * kSide + x] = 0x8000E000u;
    }
  WriteFile(dir.path() / "holes.tga", EncodeTga32(kSide, kSide, holes, true));
  WriteFile(dir.path() / "half.png", EncodePngRgba(kSide, kSide, half));
  const std::string white = "1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"";

  WriteWallAndCube(dir.path() / "holes.x", white + "holes.tga\"; }");
  const Shown holed = ShowBindPose(dir.path() / "holes.x");
  ASSERT_TRUE(holed.warnings.empty()) << holed.warnings[0];
  EXPECT_EQ(CheckGolden("meshview_alpha_tested", holed.picture, RECT{0, 0, 0, 0}), "");
  long wallOnly = 0, cubeOnly = 0;
  for (uint32_t p : holed.picture.pixels) {
    const int r = Red(p), g = int(p >> 8 & 0xFF);
    if (r > 40 && g < 8) ++wallOnly;
    if (g > 40 && r < 8) ++cubeOnly;
  }
  EXPECT_GT(wallOnly, long(kWidth) * kHeight / 50) << "the wall shows through the holes";
  EXPECT_GT(cubeOnly, long(kWidth) * kHeight / 50) << "the cube is opaque elsewhere";

  WriteWallAndCube(dir.path() / "half.x", white + "half.png\"; }");
  const Shown blended = ShowBindPose(dir.path() / "half.x");
  const uint32_t centre = Centre(blended.picture);
  EXPECT_GT(Red(centre), 40) << std::hex << centre;
  EXPECT_GT(int(centre >> 8 & 0xFF), 40) << std::hex << centre;
}

}  // namespace
