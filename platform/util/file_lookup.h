// Files named the way mesh files name them: written for a case-insensitive
// file system with '\' between directories, often on another machine.
//
//   std::string real;
//   if (FindFile("textures\\Skin.BMP", &real)) ReadWholeFile(real, &bytes, &why);  // file_read.h
//
//   TextureLookup how;
//   if (FindTextureFile(modelDir, "C_/art/Zombie.jpg", &real, &how) && !how.exact)
//     warn(TextureFoundAs("C_/art/Zombie.jpg", how));  // "texture '...' found as 'ZOMBIE.JPG'"
//
// FindFile takes the path as given when it exists; otherwise it reads every
// '\' as '/' and walks the path one directory level at a time, taking the
// entry of exactly that name when there is one and else a case-insensitive
// match (the first in byte order, so the choice does not depend on the
// directory's listing order). Nothing else in the path is interpreted.
//
// FindTextureFile tries, in this order, the first match winning:
//   1. the name as given, from the model's folder (an absolute name as it is);
//   2. the name's last component beside the model;
//   3. the last component in a `textures` folder (any case) beside the model.
// Each step has FindFile's rules. A relative name that would leave the
// model's folder ("..\textures\Wall.BMP") skips step 1.
//
// A FileFinder remembers each folder's listing: a caller looking up many
// names (one model's textures) lists a folder once, however many names miss.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// How FindTextureFile found a texture.
struct TextureLookup {
  bool exact = false;  // by the name as given, in its case ('\' read as '/')
  std::string shown;   // the file, from the model's folder when it is inside it
};

class FileFinder {
 public:
  bool FindFile(const std::string& path, std::string* found);
  bool FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found,
                       TextureLookup* how = nullptr);

 private:
  // A folder's entries by lower-case name, each list in byte order.
  using Listing = std::unordered_map<std::string, std::vector<std::string>>;
  const Listing& ListingOf(const std::string& directory);
  bool FindEntry(const std::string& directory, const std::string& name, bool directoryWanted, std::string* entry,
                 bool* exact);
  bool Walk(const std::string& path, std::string* found, bool* exact);
  bool FindInTexturesFolder(const std::string& modelDirectory, const std::string& file, std::string* path);

  std::unordered_map<std::string, Listing> listings_;
};

// True, with the path that exists in `found`, when a regular file matches.
bool FindFile(const std::string& path, std::string* found);

// A texture a mesh file names, for a model in `modelDirectory` (the steps above).
bool FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found,
                     TextureLookup* how = nullptr);

// The folder holding `path`, which a model's names are looked up from: "."
// for a bare file name, "/" for a file at the root.
std::string FolderOf(const std::string& path);

// "texture 'C_/models/zombie/Zombie.jpg' found as 'ZOMBIE.JPG'" (names as
// they are: escape them when printing, printable.h).
std::string TextureFoundAs(const std::string& name, const TextureLookup& how);
