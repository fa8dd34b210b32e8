// Files named the way mesh files name them: written for a case-insensitive
// file system with '\' between directories.
//
//   std::string real;
//   if (FindFile("textures\\Skin.BMP", &real)) ReadWholeFile(real, &bytes, &why);  // file_read.h
//
// FindFile takes the path as given when it exists; otherwise it reads every
// '\' as '/' and walks the path one directory level at a time, taking the
// entry of exactly that name when there is one and else a case-insensitive
// match (the first in byte order, so the choice does not depend on the
// directory's listing order). Nothing else in the path is interpreted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True, with the path that exists in `found`, when a regular file matches.
bool FindFile(const std::string& path, std::string* found);

// A texture a mesh file names, for a model in `modelDirectory`: a relative
// name is found from there (with FindFile's rules). An absolute one (written
// on the author's machine: "C:\models\tex.jpg", "/home/a/tex.png") is taken
// as it is when it exists, and otherwise looked for by its file name beside
// the model.
bool FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found);
