// meshview's picture of each corpus file that loads against its picture of
// the file converted to .glb and read back: at the bind pose, and for
// animated files at two times inside the first cycle of the first set. The
// two may differ in at most 0.1 % of the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "meshconvert/gltf_writer.h"
#include "meshview/viewer.h"
#include "platform/host/window.h"
#include "tests/support/corpus.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch.h"
#include "tests/support/view_picture.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr double kMostDiffering = 0.001;

// Where the conversion cannot keep what meshview draws, and why.
struct Known {
  const char* file;
  const char* why;
};
constexpr Known kKnown[] = {
    {"b3d_plane.x", "normals shorter than 1 (meshview lights them as they are; glTF's are unit length)"},
};

// The conversion in a folder of the test's, as a .glb or as a .gltf with
// its buffer and textures beside it; the main file's path.
std::string Convert(const ViewModel& model, const std::string& stem, bool binary = true) {
  GltfRequest request;
  request.modelDirectory = test_support::CorpusDir().string();
  request.binary = binary;
  request.baseName = stem;
  std::vector<GltfFile> files;
  std::vector<std::string> warnings;
  std::string reason;
  EXPECT_TRUE(WriteGltf(model.scene, request, &files, &warnings, &reason)) << reason;
  const std::filesystem::path dir = test_support::ScratchPath(binary ? "glb" : "gltf");
  std::filesystem::create_directories(dir);
  for (const GltfFile& f : files)
    std::ofstream(dir / f.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
  return files.empty() ? std::string() : (dir / files[0].name).string();
}

std::unique_ptr<host::Window> Headless() {
  host::WindowConfig config;
  config.headless = true;
  config.width = kWidth;
  config.height = kHeight;
  std::string reason;
  return host::CreateWindow(config, &reason);
}

TEST(GltfPictures, ConversionLooksLikeTheFile) {
  MC_REQUIRE_CORPUS_FILE(test_support::CorpusDir() / "expected.tsv");
  const std::vector<std::string> files = test_support::LoadingCorpusFiles();
  ASSERT_FALSE(files.empty());
  std::unique_ptr<host::Window> window = Headless();
  ASSERT_TRUE(window);
  std::string reason;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const Known* known = nullptr;
    for (const Known& k : kKnown)
      if (file == k.file) known = &k;
    ViewModel x, gltf;
    ASSERT_TRUE(LoadViewModel((test_support::CorpusDir() / file).string(), &x, &reason)) << reason;
    const std::string stem = std::filesystem::path(file).stem().string();
    ASSERT_TRUE(LoadViewModel(Convert(x, stem), &gltf, &reason)) << reason;
    // The bind pose, then two times of the first set's first cycle.
    std::vector<std::pair<int, double>> poses = {{-1, 0.0}};
    const double duration = x.scene.sets.empty() ? 0 : x.pose->DurationMs(0);
    if (duration > 0) poses.insert(poses.end(), {{0, duration / 3}, {0, duration * 2 / 3}});
    for (const auto& [set, timeMs] : poses) {
      const Picture expected = ViewPicture(x, *window, kWidth, kHeight, set, timeMs),
                    actual = ViewPicture(gltf, *window, kWidth, kHeight, set, timeMs);
      const PictureDifference d = ComparePictures(actual, expected, RECT{0, 0, 0, 0}, 0);
      std::string name = stem;  // built by appending: GCC 12 warns falsely about "_" + std::string
      if (set < 0) {
        name += "_bind";
      } else {
        name += '_';
        name += std::to_string(int(timeMs));
      }
      if (known) {
        std::printf("%s: %.3f %% of pixels differ (known: %s)\n", name.c_str(), 100 * d.Fraction(), known->why);
        continue;
      }
      EXPECT_LE(d.Fraction(), kMostDiffering)
          << name << ": " << d.differing << " pixels differ, by up to " << d.largest;
      if (d.Fraction() > kMostDiffering)
        WriteDifferenceArtefacts(test_support::ScratchPath("gltf_pictures").string(), name, actual, expected,
                                 RECT{0, 0, 0, 0}, &reason);
    }
  }
}

// A .gltf's textures are files beside it, found as a .x file's are.
TEST(GltfPictures, TextGltfWithTexturesBesideIt) {
  const std::filesystem::path file = test_support::CorpusDir() / "dbp_ninja.X";
  MC_REQUIRE_CORPUS_FILE(file);
  std::unique_ptr<host::Window> window = Headless();
  ASSERT_TRUE(window);
  ViewModel x, gltf;
  std::string reason;
  ASSERT_TRUE(LoadViewModel(file.string(), &x, &reason)) << reason;
  const std::string path = Convert(x, "ninja", false);
  ASSERT_EQ(std::filesystem::path(path).extension(), ".gltf");
  ASSERT_TRUE(LoadViewModel(path, &gltf, &reason)) << reason;
  EXPECT_TRUE(gltf.warnings.empty()) << gltf.warnings[0];
  EXPECT_TRUE(gltf.scene.images.empty());  // none embedded
  const Picture expected = ViewPicture(x, *window, kWidth, kHeight, -1, 0),
                actual = ViewPicture(gltf, *window, kWidth, kHeight, -1, 0);
  EXPECT_LE(ComparePictures(actual, expected, RECT{0, 0, 0, 0}, 0).Fraction(), kMostDiffering);
  // Without its texture the picture is another.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    if (entry.path().extension() != ".gltf" && entry.path().extension() != ".bin")
      std::filesystem::remove(entry.path());
  ViewModel bare;
  ASSERT_TRUE(LoadViewModel(path, &bare, &reason)) << reason;
  EXPECT_FALSE(bare.warnings.empty());
  EXPECT_GT(
      ComparePictures(ViewPicture(bare, *window, kWidth, kHeight, -1, 0), expected, RECT{0, 0, 0, 0}, 0).Fraction(),
      kMostDiffering);
}

}  // namespace
