/*
 * Writes one text file per pose and then the encoded texture, each formatted whole in memory
 * before its file is opened. The first failure ends the run with its reason in `error`, and files
 * already written stay in the folder.
 */
#include "keyframe_mesh/model/model_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "keyframe_mesh/model/image_files.h"
#include "keyframe_mesh/model/xfile_format.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool WriteWhole(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return *error = "cannot create " + path.parent_path().string() + ": " + ec.message(), false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
  if (!file) return *error = "cannot create " + path.string(), false;
  // The flush brings out errors in buffered bytes, such as a full disk, while they can still be
  // reported; FileCloser ignores what fclose returns.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
    return *error = "cannot write " + path.string(), false;
  return true;
}

}  // namespace

std::string PoseFileName(int pose) { return "frame" + std::to_string(pose) + ".x"; }

bool WriteModelFiles(const KeyframeModel& model, const RgbImage& texture, const std::string& folder,
                     std::string* error) {
  // Using "." for an empty folder gives each path a parent that create_directories can accept.
  const std::filesystem::path root = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  for (int pose = 0; pose < kPoseCount; ++pose)
    if (!WriteWhole(root / PoseFileName(pose), FormatXFile(model, pose), error)) return false;
  const std::string bmp = EncodeBmp(texture);
  // The image is encoded once and written for each textured material, so materials sharing a name
  // rewrite the same file.
  for (const ModelMaterial& material : model.materials) {
    if (material.texture.empty()) continue;
    if (!WriteWhole(root / material.texture, bmp, error)) return false;
  }
  return true;
}
