// FindFile: names written for a case-insensitive file system with '\'
// separators find the file that is really there, and nothing else.
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/util/file_lookup.h"

namespace {

// Builds small folder trees and checks which file on disk a loosely written name leads to.
// FindFile matches a whole path level by level, FindTextureFile starts from a model's folder and
// falls back to other places near the model, and FileFinder does the same lookups while
// remembering folder listings. The tables give an empty expected path where the lookup must fail.
// Several trees hold names that differ only in case, so they need a case-sensitive file system.
TEST(FindFile, ResolvesSeparatorsAndCaseOneLevelAtATime) {
  ScratchDir dir;
  WriteFile(dir / "Textures/Sub/Skin.BMP", {1});
  WriteFile(dir / "Textures/Sub/img.png", {2});
  // With img.png this makes an ambiguous pair. Asking for Img.png matches neither exactly, and
  // IMG.png wins because 'I' (0x49) sorts before 'i' (0x69).
  WriteFile(dir / "Textures/Sub/IMG.png", {3});
  const std::string skin = dir / "Textures/Sub/Skin.BMP";
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"as given", skin, skin},
      {"backslashes", dir / "Textures\\Sub\\Skin.BMP", skin},
      {"wrong case at two directory levels", dir / "textures\\SUB\\skin.bmp", skin},
      {"doubled backslashes", dir / "TEXTURES\\\\sub\\\\Skin.bmp", skin},
      {"dot components", dir / ".\\Textures\\.\\Sub\\Skin.BMP", skin},
      {"exact case wins", dir / "textures\\sub\\img.png", dir / "Textures/Sub/img.png"},
      {"no exact match: first in byte order", dir / "textures\\sub\\Img.png", dir / "Textures/Sub/IMG.png"},
      {"missing file", dir / "textures\\sub\\other.bmp", ""},
      {"missing directory", dir / "pictures\\skin.bmp", ""},
      {"a directory is not a file", dir / "textures\\sub", ""},
      {"a file is not a directory", dir / "textures\\sub\\skin.bmp\\x", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    std::string found = "untouched";
    const bool ok = FindFile(c.path, &found);
    EXPECT_EQ(ok, !c.expected.empty()) << c.name;
    if (ok) {
      EXPECT_EQ(found, c.expected) << c.name;
    }
  }
}

TEST(FindFile, RelativePathsStartFromTheWorkingDirectory) {
  ScratchDir dir;
  WriteFile(dir / "Data/Earth.JPG", {1});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::string found;
  const bool ok = FindFile("data\\earth.jpg", &found);
  // The working directory belongs to the whole process, so it is restored before ASSERT_TRUE can
  // leave the test and before the scratch folder goes away.
  std::filesystem::current_path(before);
  ASSERT_TRUE(ok);
  // A relative name gives a relative result, with only separators and case corrected.
  EXPECT_EQ(found, "Data/Earth.JPG");
}

TEST(FindTextureFile, AbsoluteNamesFromElsewhereFallBackToTheFileBesideTheModel) {
  ScratchDir dir;
  WriteFile(dir / "model/Tex.jpg", {1});
  WriteFile(dir / "model/maps/skin.bmp", {2});
  WriteFile(dir / "elsewhere/real.png", {3});
  const std::string model = dir / "model";
  // The fallback keeps only the last part of the name: D:/art/TEX.JPG becomes TEX.JPG, which
  // matches model/Tex.jpg. An absolute path that exists is taken as it stands, and a name ending
  // in a separator has no last part to look for.
  const struct {
    const char* name;
    std::string texture;
    std::string expected;
  } cases[] = {
      {"relative", "tex.JPG", dir / "model/Tex.jpg"},
      {"relative with a directory", "maps\\Skin.bmp", dir / "model/maps/skin.bmp"},
      {"drive path that does not exist", "C:\\models\\tex.jpg", dir / "model/Tex.jpg"},
      {"drive path with slashes", "D:/art/TEX.JPG", dir / "model/Tex.jpg"},
      {"absolute path that does not exist", "/home/author/tex.jpg", dir / "model/Tex.jpg"},
      {"absolute path that exists", dir / "elsewhere/real.png", dir / "elsewhere/real.png"},
      {"a relative directory that is not there", "other\\tex.jpg", dir / "model/Tex.jpg"},
      {"absolute, nothing beside the model", "C:\\models\\none.jpg", ""},
      {"ends in a separator", "C:\\models\\", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    std::string found;
    EXPECT_EQ(FindTextureFile(model, c.texture, &found), !c.expected.empty()) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(found, c.expected) << c.name;
    }
  }
}

// The steps in order, each case-insensitive; how each was found, and what the
// warning says when it was not by the name as given.
TEST(FindTextureFile, NamesFromAnotherMachineFindTheFileOnDisk) {
  ScratchDir dir;
  WriteFile(dir / "model/ZOMBIE.JPG", {1});
  WriteFile(dir / "model/maps/Skin.bmp", {2});
  WriteFile(dir / "model/Textures/wall.bmp", {3});
  WriteFile(dir / "model/textures/both.png", {4});
  WriteFile(dir / "model/both.png", {5});
  // A decoy: ../Wall.BMP names this file exactly, yet the lookup must settle for Textures/wall.bmp
  // inside the model's folder.
  WriteFile(dir / "Wall.BMP", {6});  // outside the model's folder
  // Nothing inside the model's folder has this name, so ../textures/outside.bmp must fail although
  // the file exists.
  WriteFile(dir / "textures/outside.bmp", {7});
  const std::string model = dir / "model";
  // `exact` tolerates a change of separator but not of case or folder: maps\Skin.bmp is exact,
  // MAPS/skin.BMP is not. A name may contain '..' as long as it stays within the model's folder,
  // as maps/../both.png does.
  const struct {
    const char* texture;
    const char* shown;  // "" when not found
    bool exact;
  } cases[] = {
      {"maps\\Skin.bmp", "maps/Skin.bmp", true},
      {"MAPS/skin.BMP", "maps/Skin.bmp", false},
      {"C_/models/zombie/Zombie.jpg", "ZOMBIE.JPG", false},
      {"zombie.jpg", "ZOMBIE.JPG", false},
      {"C:\\models\\zombie.jpg", "ZOMBIE.JPG", false},
      {"..\\textures\\Wall.BMP", "Textures/wall.bmp", false},
      {"../Wall.BMP", "Textures/wall.bmp", false},  // never the one outside
      {"../textures/outside.bmp", "", false},
      {"maps/../both.png", "maps/../both.png", true},
      {"art/both.png", "both.png", false},  // beside the model before textures/
      {"WALL.bmp", "Textures/wall.bmp", false},
      {"..", "", false},
  };
  for (const auto& c : cases) {
    std::string found;
    TextureLookup how;
    const bool ok = FindTextureFile(model, c.texture, &found, &how);
    EXPECT_EQ(ok, *c.shown != '\0') << c.texture;
    if (!ok) continue;
    EXPECT_EQ(how.shown, c.shown) << c.texture;
    EXPECT_EQ(how.exact, c.exact) << c.texture;
    // Compares the files themselves, not the spelling of their paths, so maps/../both.png and
    // both.png would count as one file.
    EXPECT_TRUE(std::filesystem::equivalent(found, dir / ("model/" + std::string(c.shown)))) << c.texture;
  }
  TextureLookup how;
  std::string found;
  ASSERT_TRUE(FindTextureFile(model, "C_/models/zombie/Zombie.jpg", &found, &how));
  // The message quotes the name as the model gave it, then the path relative to the model's
  // folder.
  EXPECT_EQ(TextureFoundAs("C_/models/zombie/Zombie.jpg", how),
            "texture 'C_/models/zombie/Zombie.jpg' found as 'ZOMBIE.JPG'");
}

// One finder lists a folder once: a name added after the first miss stays
// unseen by it, and is found by a fresh one.
TEST(FileFinder, ListsEachFolderOnce) {
  ScratchDir dir;
  WriteFile(dir / "a.bmp", {1});
  FileFinder finder;
  std::string found;
  // This miss makes the finder list the folder, while it holds only a.bmp.
  EXPECT_FALSE(finder.FindTextureFile(dir.path().string(), "B.bmp", &found));
  WriteFile(dir / "b.bmp", {2});
  EXPECT_FALSE(finder.FindTextureFile(dir.path().string(), "B.bmp", &found));
  // A new finder starts with no listings and so sees b.bmp. Code that adds files between lookups
  // needs a new finder too.
  EXPECT_TRUE(FileFinder().FindTextureFile(dir.path().string(), "B.bmp", &found));
}

}  // namespace
