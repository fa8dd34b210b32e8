/*
 * Builds keyframe test data in memory, quads as text meshes and 2 x 2 bitmaps on one shared
 * header, and writes it to disk. A test calls FreshDirectory first, then passes the strings to
 * WriteFile with paths below that directory. Nothing here deletes the directory afterwards, so
 * that is left to the test.
 */
#include "tests/keyframe/fixtures.h"

#include <fstream>
#include <random>
#include <sstream>

namespace fixtures {

// The random number keeps parallel runs apart; should it repeat, the leftover directory is emptied
// before use.
std::filesystem::path FreshDirectory(const std::string& name) {
  std::random_device seed;
  const auto dir = std::filesystem::temp_directory_path() / ("mc_" + name + "_" + std::to_string(seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string QuadMesh(const std::string& texture, float lift) {
  std::ostringstream x;
  x << "xof 0303txt 0032\n"
       "Mesh Quad {\n 4;\n";
  const float corners[4][2] = {{-1, 0}, {-1, 2}, {1, 2}, {1, 0}};
  // The lift is added to y only. A comma separates vertices, and the last one takes a second
  // semicolon to close the array.
  for (int i = 0; i < 4; ++i)
    x << " " << corners[i][0] << ";" << corners[i][1] + lift << ";0;" << (i < 3 ? "," : ";") << "\n";
  x << " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
       " MeshNormals {\n  4;\n  0;0;-1;,\n  0;0;-1;,\n  0;0;-1;,\n  0;0;-1;;\n  2;\n  3;0,1,2;,\n  3;0,2,3;;\n }\n"
       " MeshTextureCoords {\n  4;\n  0;1;,\n  0;0;,\n  1;0;,\n  1;1;;\n }\n"
       " MeshMaterialList {\n  2;\n  2;\n  0,\n  1;;\n"
       "  Material {\n   1;1;1;1;;\n   0;\n   0;0;0;;\n   0;0;0;;\n";
  if (!texture.empty()) x << "   TextureFilename { \"" << texture << "\"; }\n";
  x << "  }\n  Material {\n   0.5;0.25;0;1;;\n   0;\n   0;0;0;;\n   0;0;0;;\n  }\n }\n}\n";
  return x.str();
}

std::string QuadWithoutNormals() {
  return "xof 0303txt 0032\n"
         "Mesh Quad {\n 4;\n -1;0;0;,\n -1;2;0;,\n 1;2;0;,\n 1;0;0;;\n 2;\n 3;0,1,2;,\n 3;0,2,3;;\n}\n";
}

namespace {

// Declares 70 bytes in all, 54 of header and 16 of pixels, so a caller must append exactly two
// rows of eight bytes.
std::string BmpHeader() {
  const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0,    0,    0, 0, 54,   0,    0,  0, 40, 0,
                                    0,   0,   2,  0, 0, 0, 2,    0,    0, 0, 1,    0,    24, 0, 0,  0,
                                    0,   0,   16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0};
  return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

}  // namespace

std::string TinyBmp() {
  std::string bmp = BmpHeader();
  // Two rows of two BGR texels, each row padded to four bytes.
  const unsigned char rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  bmp.append(reinterpret_cast<const char*>(rows), sizeof rows);
  return bmp;
}

std::string PlainBmp(unsigned char r, unsigned char g, unsigned char b) {
  std::string bmp = BmpHeader();
  // Two texels in blue, green, red order make six bytes, and two zeros pad the row to a multiple
  // of four.
  const unsigned char row[8] = {b, g, r, b, g, r, 0, 0};
  for (int y = 0; y < 2; ++y) bmp.append(reinterpret_cast<const char*>(row), sizeof row);
  return bmp;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the file is ready to read on
  // return.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace fixtures
