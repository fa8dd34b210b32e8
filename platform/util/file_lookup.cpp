// FindFile's walk over the directory tree, and FindTextureFile's steps on it.
#include "platform/util/file_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Kind tests follow symbolic links. Passing an error_code makes a missing or unreadable path
// answer false where the other overloads would throw.
bool IsKind(const std::string& path, bool directory) {
  std::error_code ec;
  return directory ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
}

// An empty directory stands for the current one and adds no prefix. The root's own slash is not
// doubled: "/" and "a" give "/a".
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Only ASCII letters fold, whatever the locale. Other bytes stay as they are, so names that differ
// in the case of an accented letter do not match.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::vector<std::string> SplitAtSlashes(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    // For the last component find gives npos, which the clamp turns into the length; start then
    // passes it and the loop ends. "a//./b" gives "a" and "b", while ".." is kept as a part.
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start && path.compare(start, end - start, ".") != 0) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool IsAbsolute(const std::string& name) {
  const bool drive = name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                     (name[2] == '\\' || name[2] == '/');
  return drive || name[0] == '/' || name[0] == '\\';
}

// "..\x" and "a/../../x" climb out of the folder they start from; "a/../x" does not.
bool LeavesFolder(const std::string& name) {
  // Depth after each part: "a/../../x" goes 1, 0, -1 and leaves; "a/../x" goes 1, 0, 1 and stays.
  int depth = 0;
  for (const std::string& part : SplitAtSlashes(Slashed(name)))
    if ((depth += part == ".." ? -1 : 1) < 0) return true;
  return false;
}

}  // namespace

// Listings are keyed by the folder's spelling and never refreshed, so a finder does not notice
// names added after the first listing. A folder that cannot be opened is remembered as empty. The
// returned reference survives later insertions, since unordered_map does not move its elements.
const FileFinder::Listing& FileFinder::ListingOf(const std::string& directory) {
  const auto known = listings_.find(directory);
  if (known != listings_.end()) return known->second;
  Listing& listing = listings_[directory];
  std::error_code ec;
  fs::directory_iterator it(directory.empty() ? "." : directory, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    listing[Lower(name)].push_back(std::move(name));
  }
  for (auto& entry : listing) std::sort(entry.second.begin(), entry.second.end());
  return listing;
}

// The entry of `directory` called `name`, in any case, of the wanted kind.
bool FileFinder::FindEntry(const std::string& directory, const std::string& name, bool directoryWanted,
                           std::string* entry, bool* exact) {
  const std::string asNamed = Join(directory, name);
  // Asking for the exact name first spares a listing on a hit and leaves `exact` untouched. It is
  // also the only way ".." can match, because directory iteration leaves it out.
  if (IsKind(asNamed, directoryWanted)) {
    *entry = asNamed;
    return true;
  }
  const Listing& listing = ListingOf(directory);
  const auto matches = listing.find(Lower(name));
  if (matches == listing.end()) return false;
  for (const std::string& candidate : matches->second) {
    // The exact spelling has already failed above. The kind test lets a file "SKIN" be passed over
    // when a folder "Skin" is wanted.
    if (candidate == name || !IsKind(Join(directory, candidate), directoryWanted)) continue;
    *entry = Join(directory, candidate);
    *exact = false;
    return true;
  }
  return false;
}

bool FileFinder::Walk(const std::string& path, std::string* found, bool* exact) {
  *exact = true;
  if (path.empty()) return false;
  // Tried before any '\' is replaced, so a file whose real name contains a backslash can still be
  // found.
  if (IsKind(path, false)) {
    *found = path;
    return true;
  }
  const std::string slashed = Slashed(path);
  const std::vector<std::string> parts = SplitAtSlashes(slashed);
  if (parts.empty()) return false;
  std::string current = slashed.front() == '/' ? "/" : "";
  // `current` is both the folder read and the entry written, so FindEntry must not use its
  // directory after assigning the entry. Every part but the last must be a folder. The walk never
  // backs up: with "Art" and "ART" both matching "art", only "ART" is searched.
  for (size_t i = 0; i < parts.size(); ++i)
    if (!FindEntry(current, parts[i], i + 1 < parts.size(), &current, exact)) return false;
  *found = current;
  return true;
}

bool FileFinder::FindFile(const std::string& path, std::string* found) {
  bool exact = true;
  return Walk(path, found, &exact);
}

// "textures" first, then the folders of that name in other cases, in byte order.
bool FileFinder::FindInTexturesFolder(const std::string& modelDirectory, const std::string& file, std::string* path) {
  bool ignored = true;
  const std::string exact = Join(modelDirectory, "textures");
  if (IsKind(exact, true) && FindEntry(exact, file, false, path, &ignored)) return true;
  const Listing& listing = ListingOf(modelDirectory);
  const auto folders = listing.find("textures");
  if (folders == listing.end()) return false;
  for (const std::string& folder : folders->second) {
    const std::string candidate = Join(modelDirectory, folder);
    // The folder spelled "textures" was searched above, so it is skipped here.
    if (folder != "textures" && IsKind(candidate, true) && FindEntry(candidate, file, false, path, &ignored))
      return true;
  }
  return false;
}

bool FileFinder::FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found,
                                 TextureLookup* how) {
  if (name.empty()) return false;
  const bool absolute = IsAbsolute(name);
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, keeping the whole name.
  // "art\Skin.bmp" gives "Skin.bmp", and "art/" gives an empty string, which rules out the later
  // steps.
  const std::string last = Slashed(name).substr(Slashed(name).find_last_of('/') + 1);
  bool exact = true;
  std::string path;
  // A drive letter names a folder of the author's machine, never one of ours.
  const bool drive = absolute && name[0] != '/' && name[0] != '\\';
  bool ok = !drive && !LeavesFolder(name) && Walk(absolute ? name : Join(modelDirectory, name), &path, &exact);
  // A bare relative name was already looked for beside the model by the walk, so this step would
  // only repeat it.
  if (!ok && !last.empty() && last != ".." && (absolute || last != Slashed(name))) {
    ok = FindEntry(modelDirectory, last, false, &path, &exact);
    // A file found away from the place its name gives counts as inexact even when the case agrees.
    exact = false;
  }
  if (!ok && !last.empty() && last != "..") {
    ok = FindInTexturesFolder(modelDirectory, last, &path);
    exact = false;
  }
  if (!ok) return false;
  *found = path;
  if (how) {
    how->exact = exact;
    // Joining an empty name adds the closing slash, so "models/zombie" does not match a path in
    // "models/zombie2". With it, "models/zombie/textures/A.bmp" is shown as "textures/A.bmp".
    const std::string prefix = Join(modelDirectory, "");
    how->shown = !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
  }
  return true;
}

// The finder lasts for one call, so no listing is reused by the next.
bool FindFile(const std::string& path, std::string* found) { return FileFinder().FindFile(path, found); }

bool FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found,
                     TextureLookup* how) {
  return FileFinder().FindTextureFile(modelDirectory, name, found, how);
}

std::string TextureFoundAs(const std::string& name, const TextureLookup& how) {
  std::string text = "texture '";
  text += name;
  text += "' found as '";
  text += how.shown;
  text += '\'';
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Keeping one character when the slash comes first turns "/a.x" into "/" and not an empty
  // string, which Join would take as the current folder.
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}
