// meshinfo as a user runs it: usage, files that are not meshes, names that
// try to forge its output, and a memory bomb, each under a 1 GiB cap.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/files/run_program.h"
#include "tests/image/image_fixtures.h"
#include "tests/xfile/x_test_util.h"

namespace {

// Counts newline characters rather than pieces of text, so a message that lacks its final newline
// counts as 0 and a count of 1 means a single newline in the whole output.
size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST(Meshinfo, UsageAndHelp) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
    // Both texts are looked for as substrings, so a case pins the telling part of a message and
    // leaves the rest of the wording free.
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "never more than 1 GiB", ""},
      {{"-h"}, 0, "usage: meshinfo", ""},
      {{"--bogus"}, 2, "", "meshinfo: unknown option '--bogus'; usage: meshinfo"},
      {{}, 2, "", "usage: meshinfo"},
      {{"a.x", "b.x"}, 2, "", "usage: meshinfo"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{MESHINFO};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = RunProgram(argv);
    // The case without arguments has no args[0] to read, so it gets a label of its own.
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << name << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << name << ": " << r.err;
    // Only a failure has to fit on one line; the help text may take as many as it needs.
    if (c.status != 0) {
      EXPECT_EQ(Lines(r.err), 1u) << name << ": " << r.err;
    }
  }
}

TEST(Meshinfo, FilesThatAreNotMeshesAreRefusedAtOnceWithTheirReason) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.x").c_str(), 0600), 0);
  // The link names itself, so following it never reaches a file and the system gives up with its
  // own error.
  ASSERT_EQ(symlink("loop.x", (dir / "loop.x").c_str()), 0);
  const struct {
    // The path is passed raw, while the reason is the text expected after "meshinfo: ". In the
    // case with the bad name the path holds a real newline and escape byte, and the reason spells
    // them as \n and \x1B.
    std::string path, reason;
  } cases[] = {
      {dir / "fifo.x", dir / "fifo.x: not a regular file"},
      {dir.path().string(), dir.path().string() + ": is a directory"},
      {dir / "loop.x", dir / "loop.x: Too many levels of symbolic links"},
      {dir / "bad\nname\x1b[2J.x", dir / "bad\\nname\\x1B[2J.x: No such file or directory"},
      {"/proc/self/status", "/proc/self/status: byte 0: not a .x file"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunProgram({MESHINFO, c.path}, 20);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_NE(r.err.find("meshinfo: " + c.reason), std::string::npos) << r.err;
    // A newline printed raw from the file's name would raise this count to 2.
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
  }
}

TEST(Meshinfo, NamesFromTheFileCannotForgeLines) {
  ScratchDir dir;
  // The texture name holds real newlines and an escape byte. Printed raw, its middle part would
  // stand on a line of its own as a second vertex count, 999999 against the mesh's true 3.
  const std::string file =
      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
      "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
      "TextureFilename { \"wood.bmp\nvertices: 999999\n\x1b[2J\"; } } } }\n";
  WriteFile(dir / "forged.x", Bytes(file.begin(), file.end()));
  const RunResult r = RunProgram({MESHINFO, dir / "forged.x"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nvertices: 3\n"), std::string::npos) << r.out;
  // The digits may still appear as part of the name. Only a raw newline right after them gives
  // this match, since the escaped form continues with a backslash.
  EXPECT_EQ(r.out.find("999999\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("texture=wood.bmp\\nvertices: 999999\\n\\x1B[2J\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST(Meshinfo, CompressedBombIsRefusedWithinItsBudget) {
  std::string plain = "xof 0303txt 0032\nMesh E { 0;; 0;; }\nFrame {";
  // Each reference adds 4 bytes, so the text grows by 8,000,000 bytes of pure repetition, which
  // packs very small but names the mesh two million times.
  for (int i = 0; i < 2000000; ++i) plain += " {E}";
  ScratchDir dir;
  const std::string bomb = CompressX(plain + " }\n", 60000);
  WriteFile(dir / "bomb.x", Bytes(bomb.begin(), bomb.end()));
  const RunResult r = RunProgram({MESHINFO, dir / "bomb.x"});
  EXPECT_EQ(r.status, 1);
  // Exit status 1 together with this message shows that the program stopped at its own limit,
  // rather than being killed or aborting.
  EXPECT_NE(r.err.find("the file needs more memory than its limit of"), std::string::npos) << r.err;
}

// Texture names from the author's machine: each material line is followed by
// the file it will use; a name found by anything but itself is said once.
TEST(Meshinfo, ShowsTheTextureFileEachMaterialWillUse) {
  ScratchDir dir;
  WriteFile(dir / "model/ZOMBIE.JPG", {1});
  WriteFile(dir / "model/textures/wall.bmp", {2});
  WriteFile(dir / "model/skin.png", {3});
  WriteFile(dir / "textures/wall.bmp", {4});  // outside the model's folder: never used
  std::string file =
      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\nMeshMaterialList { 5; 1; 0;;\n";
  // The backslashes reach the file doubled and are expected single in the output, as the reader
  // resolves the escape. The first name comes again as material 3 to check that its warning is not
  // repeated.
  for (const char* name : {"C_/models/zombie/Zombie.jpg", "..\\\\textures\\\\Wall.BMP", "missing.png",
                           "C_/models/zombie/Zombie.jpg", "skin.png"})
    file += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + std::string(name) + "\"; } }\n";
  file += "} }\n";
  WriteFile(dir / "model/m.x", Bytes(file.begin(), file.end()));
  const RunResult r = RunProgram({MESHINFO, dir / "model/m.x"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One unbroken text, so the order counts too: each file line must directly follow its material's
  // line, even for materials 1 to 4, which the single face does not use.
  EXPECT_NE(r.out.find("material 0: diffuse=1,1,1,1 texture=C_/models/zombie/Zombie.jpg\n"
                       "material 0 file: ZOMBIE.JPG\n"
                       "material 1: diffuse=1,1,1,1 texture=..\\textures\\Wall.BMP\n"
                       "material 1 file: textures/wall.bmp\n"
                       "material 2: diffuse=1,1,1,1 texture=missing.png\n"
                       "material 2 file: not found\n"
                       "material 3: diffuse=1,1,1,1 texture=C_/models/zombie/Zombie.jpg\n"
                       "material 3 file: ZOMBIE.JPG\n"
                       "material 4: diffuse=1,1,1,1 texture=skin.png\n"
                       "material 4 file: skin.png\n"),
            std::string::npos)
      << r.out;
  const std::string prefix = "meshinfo: " + (dir / "model/m.x") + ": warning: ";
  // The whole of standard error is compared: missing.png is reported only in the listing, skin.png
  // matches as written, and material 3 adds no second warning.
  EXPECT_EQ(r.err, prefix + "texture 'C_/models/zombie/Zombie.jpg' found as 'ZOMBIE.JPG'\n" + prefix +
                       "texture '..\\textures\\Wall.BMP' found as 'textures/wall.bmp'\n");
}

}  // namespace
