// The viewer's textures: materials naming one file, in any case or from any
// folder of the author's machine, share one decode and one texture; each
// problem is said once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <fstream>

#include "meshview/model.h"
#include "platform/device/d3d8.h"

namespace {

namespace fs = std::filesystem;

// Holds the complete image file as bytes, so the test needs no image from outside; line for line
// it is written to disk unchanged and must decode to the two pixels checked below.
const unsigned char kBmp2x1[] = {'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40,  0, 0,   0, 2, 0, 0,
                                 0,   1,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0, 8, 0,   0, 0,   0, 0, 0, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0, 0, 255, 0, 255, 0, 0, 0};

TEST(ViewModelTextures, MaterialsNamingOneFileShareIt) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("mc_view_textures_" + std::to_string(::getpid()));
  fs::create_directories(dir / "textures");
  // The unnamed stream closes at the end of this statement, so the image is fully on disk before
  // the loader looks for it.
  std::ofstream(dir / "textures" / "skin.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(kBmp2x1), sizeof kBmp2x1);
  // Three spellings of the one file on disk, then a name with no file, given twice to show that
  // its warning is not repeated.
  const char* names[] = {"C_/art/Skin.bmp", "SKIN.BMP", "textures\\skin.bmp", "missing.png", "missing.png"};
  // The list declares six materials: the five named ones from the loop and a last one with no
  // texture.
  std::string x = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\nMeshMaterialList { 6; 1; 0;;\n";
  for (const char* name : names)
    x += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(name) + "\"; } }\n";
  x += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n";
  std::ofstream(dir / "m.x") << x;
  ViewModel model;
  std::string reason;
  ASSERT_TRUE(LoadViewModel((dir / "m.x").string(), &model, &reason)) << reason;
  // Five names give three warnings: the third differs from the found path only in its backslash
  // and is not reported, and the second missing.png adds nothing.
  EXPECT_EQ(model.warnings, (std::vector<std::string>{"texture 'C_/art/Skin.bmp' found as 'textures/skin.bmp'",
                                                      "texture 'SKIN.BMP' found as 'textures/skin.bmp'",
                                                      "texture 'missing.png' not found"}));
  ASSERT_EQ(model.textures.size(), 6u);
  ASSERT_TRUE(model.textures[0] && model.textures[0]->Usable());
  EXPECT_EQ(model.textures[0]->image.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00}));
  for (size_t i : {1, 2}) EXPECT_EQ(model.textures[i].get(), model.textures[0].get()) << i;
  // A name that was not found still gets an entry, but an unusable one; a material that names no
  // texture has a null pointer instead.
  EXPECT_FALSE(model.textures[3]->Usable());
  EXPECT_FALSE(model.textures[5]);
  Ref<Direct3DDevice8> device = CreateOffscreenDevice(8, 8);
  DeviceModel drawn;
  std::vector<std::string> warnings;
  ASSERT_TRUE(SUCCEEDED(CreateDeviceModel(model, device.get(), &drawn, &warnings)));
  // The streamed message is evaluated only when the check fails, so warnings[0] is never read from
  // an empty vector.
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  ASSERT_TRUE(drawn.textures[0]);
  for (size_t i : {1, 2}) EXPECT_EQ(drawn.textures[i].get(), drawn.textures[0].get()) << i;
  // On the device both cases, not found and not named, end as a null texture.
  for (size_t i : {3, 4, 5}) EXPECT_FALSE(drawn.textures[i]) << i;
  fs::remove_all(dir);
}

}  // namespace
