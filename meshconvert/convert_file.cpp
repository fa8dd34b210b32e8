/*
 * Turns one .x file into a .glb or .gltf on disk, with the whole result built in memory before the
 * first output byte is written. ConvertXFile passes the data from stage to stage: input bytes,
 * parsed scene, list of finished files, then WriteFiles. A stage that fails ends the run with
 * false, and the same reason string is handed down through the stages.
 */
#include "meshconvert/convert_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "meshconvert/gltf_writer.h"
#include "platform/util/file_lookup.h"
#include "platform/util/file_read.h"
#include "platform/util/xfile/x_scene_view.h"

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// Only the end of s is lowered, so tail must be given in lower case.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Written to a temporary name beside `path` ("file" becomes ".file.XXXXXX").
bool WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* temp,
                    std::string* reason) {
  const std::string folder = FolderOf(path);
  std::string pattern = folder + "/." + FileName(path) + ".XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable copy ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *reason = "cannot write in " + folder + ": " + std::strerror(errno);
    return false;
  }
  *temp = name.data();
  // The caller already has the temporary name here, so it can remove the file if a later step
  // fails. One write may take only part of the bytes, hence the loop.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *reason = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      close(fd);
      return false;
    }
    done += size_t(n);
  }
  // mkstemp makes the file private; the output is an ordinary file.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || close(fd) != 0) {
    *reason = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The files under temporary names, then renamed, the main one last.
bool WriteFiles(const std::string& out, const std::vector<GltfFile>& files, std::string* reason) {
  const std::string folder = FolderOf(out);
  // An empty entry in temps means there is no temporary file to remove.
  std::vector<std::string> temps(files.size()), finals(files.size());
  bool ok = true;
  for (size_t i = 0; i < files.size() && ok; ++i) {
    finals[i] = i == 0 ? out : folder + "/" + files[i].name;
    ok = WriteTemporary(finals[i], files[i].bytes, &temps[i], reason);
  }
  // Runs from the last index down to 0, so the main file appears only after the files it refers
  // to.
  for (size_t i = files.size(); ok && i-- > 0;)
    if (std::rename(temps[i].c_str(), finals[i].c_str()) != 0) {
      *reason = "cannot write " + finals[i] + ": " + std::strerror(errno);
      ok = false;
    } else {
      temps[i].clear();
    }
  for (const std::string& t : temps)
    if (!t.empty()) std::remove(t.c_str());
  return ok;
}

}  // namespace

bool IsGltfName(const std::string& path) { return EndsWith(path, ".glb") || EndsWith(path, ".gltf"); }

bool ConvertXFile(const std::string& in, const std::string& out, uint64_t memoryLimit,
                  std::vector<std::string>* warnings, std::string* reason) {
  if (!IsGltfName(out)) {
    *reason = out + ": the output's name must end in .glb or .gltf";
    return false;
  }
  try {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(in, &bytes, reason) != FileRead::kOk) return false;
    XScene scene;
    if (!ReadXScene(bytes.data(), bytes.size(), &scene, reason)) return false;
    warnings->insert(warnings->end(), scene.warnings.begin(), scene.warnings.end());
    // The default limit depends on the input's size, so it is worked out before bytes is emptied.
    MemoryBudget budget(memoryLimit ? memoryLimit : MemoryBudget::LimitFor(bytes.size()));
    bytes = {};
    GltfRequest request;
    request.modelDirectory = FolderOf(in);
    request.binary = EndsWith(out, ".glb");
    const std::string name = FileName(out);
    // IsGltfName has made sure there is a dot: "ninja.glb" gives "ninja".
    request.baseName = name.substr(0, name.find_last_of('.'));
    request.budget = &budget;
    std::vector<GltfFile> files;
    if (!WriteGltf(scene, request, &files, warnings, reason)) return false;
    return WriteFiles(out, files, reason);
  } catch (const std::bad_alloc&) {
    *reason = "out of memory converting the file";
    return false;
  }
}
