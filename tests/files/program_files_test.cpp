// The programs with files they cannot read or write: poses that are FIFOs,
// directories or memory bombs, forged texture names in warnings, and frames
// that --out cannot write, each run under a 1 GiB cap.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/files/run_program.h"
#include "tests/image/image_fixtures.h"
#include "tests/xfile/x_test_util.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool HasLine(const std::string& text, const std::string& part) {
  for (const std::string& line : LinesOf(text))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(KeyframeMesh, PosesThatCannotBeReadAreReportedAndTheRunGoesOn) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "frame3.x").c_str(), 0600), 0);
  fs::create_directory(dir / "frame1.x");
  std::string plain = "xof 0303txt 0032\nMesh E { 0;; 0;; }\nFrame {";
  for (int i = 0; i < 2000000; ++i) plain += " {E}";
  const std::string bomb = CompressX(plain + " }\n", 60000);
  WriteFile(dir / "frame2.x", Bytes(bomb.begin(), bomb.end()));
  // The first pose is the working mesh: its textures are looked up whatever the other poses hold.
  const std::string forged =
      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
      "MeshNormals { 1; 0;0;1;; 1; 3; 0,0,0;; }\nMeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }\n"
      "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
      "TextureFilename { \"no\nsuch\x1b[31m.bmp\"; } } } }\n";
  WriteFile(dir / "frame0.x", Bytes(forged.begin(), forged.end()));

  const RunResult r =
      RunProgram({KEYFRAME_MESH, "--headless", "--frames", "2", "--step", "50", "--data", dir.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(HasLine(r.err, "frame3.x: not a regular file")) << r.err;
  EXPECT_TRUE(HasLine(r.err, "frame1.x: is a directory")) << r.err;
  EXPECT_TRUE(HasLine(r.err, "the file needs more memory than its limit of")) << r.err;
  EXPECT_TRUE(HasLine(r.err, "no\\nsuch\\x1B[31m.bmp")) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  for (const std::string& line : LinesOf(r.err)) EXPECT_EQ(line.rfind("keyframe_mesh: ", 0), 0u) << line;
}

// The first frame goes to a full disk (/dev/full), the second into a
// directory in its way; the third is written.
TEST(FrameOutput, FramesThatCannotBeWrittenFailTheRunAtItsEnd) {
  ScratchDir dir;
  fs::create_symlink("/dev/full", dir / "frame_00000.png");
  fs::create_directory(dir / "frame_00001.png");
  const RunResult r =
      RunProgram({CUBE_TWEEN, "--headless", "--frames", "3", "--step", "40", "--out", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cube_tween: 2 of 3 frames were not written; the first: cannot write " + (dir / "frame_00000.png") +
                       ": No space left on device\n");
  EXPECT_TRUE(fs::is_regular_file(dir / "frame_00002.png"));  // the run went on
  EXPECT_TRUE(HasLine(r.out, "frames=3 "));
}

TEST(FrameOutput, AFramePathTooLongForTheSystemIsAWriteFailure) {
  ScratchDir dir;
  std::string out = dir.path().string();
  while (out.size() < 4085) {
    out.push_back('/');
    out.append(std::min<size_t>(200, 4085 - out.size()), 'd');
  }
  fs::create_directories(out);  // a frame's path inside it passes the system's 4096 bytes
  const RunResult r = RunProgram({CUBE_TWEEN, "--headless", "--frames", "3", "--step", "40", "--out", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(HasLine(r.err, "cube_tween: 3 of 3 frames were not written; the first: cannot open ")) << r.err;
  EXPECT_TRUE(HasLine(r.err, "frame_00000.png: File name too long")) << r.err;
}

}  // namespace
