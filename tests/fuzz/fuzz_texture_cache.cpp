// libFuzzer target: the texture cache on an arbitrary file, named the ways
// mesh files name textures (other case, a drive letter, '..', a folder) and
// once by a name taken from the input. Every name that finds the file gives
// the one entry; an entry is usable with an image of its size, its alpha
// class and the file's bytes, or says why not; the budget (small here, so
// that it is reached) is never passed; a texture built from it has levels.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/util/texture_cache.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A model folder of the fuzzer's own, with the texture in its textures/ folder.
struct ModelFolder {
  std::filesystem::path path;
  ModelFolder() {
    path = std::filesystem::temp_directory_path() / ("fuzz_texture_cache_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "textures");
  }
  ~ModelFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Up to 24 bytes of the input, to its first NUL; never an absolute path,
// so that the run stays inside its folder.
std::string NameFrom(const uint8_t* data, size_t size) {
  std::string name;
  for (size_t i = 0; i < size && i < 24 && data[i] != 0; ++i) name += char(data[i]);
  while (!name.empty() && (name[0] == '/' || name[0] == '\\')) name.erase(0, 1);
  if (name.size() >= 2 && name[1] == ':') name[1] = '_';
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ModelFolder folder;
  std::ofstream(folder.path / "textures" / "Skin.tex", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  TextureCache::Options options;
  options.keepBytes = true;
  options.budgetBytes = uint64_t(1) << 20;
  TextureCache cache(folder.path.string(), options);
  const std::shared_ptr<const CachedTexture> first = cache.Find("Skin.tex");
  Check(first != nullptr);
  for (const char* name : {"SKIN.TEX", "C:\\art\\skin.tex", "..\\textures\\Skin.TEX", "textures/skin.tex"})
    Check(cache.Find(name).get() == first.get());
  Check(!cache.Find("nothing.tex")->Usable());
  const std::shared_ptr<const CachedTexture> named = cache.Find(NameFrom(data, size));
  Check(!named || named->Usable() || !named->error.empty());
  if (first->Usable()) {
    const Image& image = first->image;
    Check(image.width > 0 && image.height > 0 && image.pixels.size() == size_t(image.width) * size_t(image.height));
    Check(first->alpha == ClassifyAlpha(image));
    Check(first->bytes.size() == size && std::equal(first->bytes.begin(), first->bytes.end(), data));
    std::string why;
    const Ref<Direct3DTexture8> texture = cache.Texture("skin.tex", &why);
    Check(texture ? !texture->levels.empty() : !why.empty());
  } else {
    Check(!first->error.empty() && first->image.pixels.empty());
  }
  Check(cache.BytesUsed() <= options.budgetBytes);
  for (const std::string& warning : cache.TakeWarnings()) Check(warning.find("found as") != std::string::npos);
  return 0;
}
