// FindFile's walk over the directory tree.
#include "platform/util/file_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Kind { kDirectory, kFile };

// The error_code overloads make a missing or unreadable path count as not of this kind, where the
// plain ones would throw. Symbolic links are followed.
bool IsKind(const std::string& path, Kind kind) {
  std::error_code ec;
  return kind == Kind::kDirectory ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
}

std::string Join(const std::string& directory, const std::string& name) {
  // Adding a slash to an empty directory would turn a relative name into one under the root.
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Folds only the ASCII letters, whatever the locale; other bytes, such as those of accented
// letters in UTF-8, must match exactly.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

// The entry of `directory` called `name`, in any case, of the wanted kind.
bool FindEntry(const std::string& directory, const std::string& name, Kind kind, std::string* entry) {
  const std::string exact = Join(directory, name);
  if (IsKind(exact, kind)) {
    *entry = exact;
    return true;
  }
  std::error_code ec;
  // An empty directory stands for the working directory, which can only be listed as ".". If the
  // listing cannot be opened, ec is set and the loop does not run.
  fs::directory_iterator it(directory.empty() ? "." : directory, ec), end;
  // The smallest match so far. For "Skin.BMP", with both "skin.bmp" and "SKIN.bmp" present,
  // "SKIN.bmp" wins because capitals sort first.
  std::string best;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (EqualIgnoringCase(candidate, name) && (best.empty() || candidate < best) &&
        IsKind(Join(directory, candidate), kind))
      best = candidate;
  }
  if (best.empty()) return false;
  *entry = Join(directory, best);
  return true;
}

// Drops empty pieces and "." but keeps "..": "a//./b" gives "a" and "b". After the last piece,
// start becomes size + 1, which ends the loop.
std::vector<std::string> SplitAtSlashes(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start && path.compare(start, end - start, ".") != 0) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool FindFile(const std::string& path, std::string* found) {
  if (path.empty()) return false;
  if (IsKind(path, Kind::kFile)) {
    *found = path;
    return true;
  }
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::vector<std::string> parts = SplitAtSlashes(slashed);
  // Paths such as "/" or "." name no file.
  if (parts.empty()) return false;
  // The split loses a leading slash, so it is put back here.
  std::string current = slashed.front() == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const Kind kind = i + 1 == parts.size() ? Kind::kFile : Kind::kDirectory;
    // current is both the directory and the output, so FindEntry must not write its entry until it
    // has finished reading the directory.
    if (!FindEntry(current, parts[i], kind, &current)) return false;
  }
  *found = current;
  return true;
}

namespace {

// Reads name[0] unchecked, so the name must not be empty. A drive letter counts only with a
// separator after the colon: "C:tex.jpg" is treated as relative.
bool IsAbsolute(const std::string& name) {
  const bool drive = name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                     (name[2] == '\\' || name[2] == '/');
  return drive || name[0] == '/' || name[0] == '\\';
}

}  // namespace

bool FindTextureFile(const std::string& modelDirectory, const std::string& name, std::string* found) {
  if (name.empty()) return false;
  if (!IsAbsolute(name)) return FindFile(Join(modelDirectory, name), found);
  if (FindFile(name, found)) return true;
  // An absolute name contains at least one separator, so the search succeeds. "C:\models\tex.jpg"
  // leaves "tex.jpg"; a name ending in a separator leaves nothing and is not found.
  const size_t slash = name.find_last_of("/\\");
  const std::string file = name.substr(slash + 1);
  return !file.empty() && FindFile(Join(modelDirectory, file), found);
}
