// Small keyframe data sets written into a fresh temporary directory.
#pragma once

#include <filesystem>
#include <string>

namespace fixtures {

// A unique empty directory under the system's temporary directory.
std::filesystem::path FreshDirectory(const std::string& name);

// A quad with normals and texture coordinates and two materials: material 0
// names `texture` (when not empty), material 1 names none.
std::string QuadMesh(const std::string& texture, float lift = 0.0f);
// The same quad without normals: another vertex layout.
std::string QuadWithoutNormals();
// A 2 x 2 24-bit BMP of red, green, blue and yellow texels.
std::string TinyBmp();
// A 2 x 2 24-bit BMP whose texels are all (r, g, b).
std::string PlainBmp(unsigned char r, unsigned char g, unsigned char b);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace fixtures
