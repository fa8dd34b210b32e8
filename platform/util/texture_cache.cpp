// TextureCache: a name to its file once, a file to its pixels once, a file's
// pixels to a mip chain once; each step charged before it is kept.
#include "platform/util/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/util/file_read.h"
#include "platform/util/texture_build.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string s(1, '\'');
  s += text;
  s += '\'';
  return s;
}

// The same file under two paths ("a/../x.png", a link) is one key.
std::string FileKey(const std::string& path) {
  // With an error code, a path that cannot be resolved does not throw; it then serves as its own
  // key, as given.
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
  return ec ? path : canonical.string();
}

// Texel bytes of a whole chain at 4 per texel, whatever the format, since levels hold 32-bit
// words. A 4x4 shape of 3 levels gives (16 + 4 + 1) * 4 = 84.
uint64_t ChainBytes(const TextureShape& shape) {
  uint64_t bytes = 0;
  for (int i = 0; i < shape.levels; ++i)
    bytes += uint64_t(std::max(1, shape.width >> i)) * uint64_t(std::max(1, shape.height >> i)) * 4;
  return bytes;
}

}  // namespace

TextureCache::TextureCache(std::string modelDirectory, Options options)
    : directory_(std::move(modelDirectory)), options_(options), budget_(options.budgetBytes) {}

// Null only for an empty name; a texture that was not found or did not decode comes back as an
// entry with its error set.
std::shared_ptr<const CachedTexture> TextureCache::Find(const std::string& name) {
  File* file = Load(name);
  return file ? file->decoded : nullptr;
}

// Failures are kept like successes, so a name is searched for once and a bad file is decoded once.
TextureCache::File* TextureCache::Load(const std::string& name) {
  if (name.empty()) return nullptr;
  const auto known = byName_.find(name);
  if (known != byName_.end()) return known->second;
  std::string path;
  TextureLookup how;
  File* file = nullptr;
  if (!finder_.FindTextureFile(directory_, name, &path, &how)) {
    missing_.push_back(std::make_unique<File>());
    file = missing_.back().get();
    file->decoded = std::make_shared<CachedTexture>();
    file->decoded->error = "texture " + Quoted(name) + " not found";
  } else {
    if (!how.exact) warnings_.push_back(TextureFoundAs(name, how));
    // Two names that lead to one file share this slot, and so share its pixels, its charge and its
    // built texture.
    std::unique_ptr<File>& slot = byFile_[FileKey(path)];
    if (!slot) {
      slot = std::make_unique<File>();
      slot->decoded = std::make_shared<CachedTexture>();
      Decode(path, slot->decoded.get());
    }
    file = slot.get();
  }
  // The map holds plain pointers. The File objects are owned through unique_ptr in missing_,
  // embedded_ or byFile_, so their addresses hold when those containers grow.
  byName_[name] = file;
  return file;
}

void TextureCache::Decode(const std::string& path, CachedTexture* out) {
  out->path = path;
  std::vector<uint8_t> bytes;
  std::string why;
  switch (ReadWholeFile(path, &bytes, &why)) {
    case FileRead::kOk: break;
    case FileRead::kMissing: out->error = "texture file not found: " + Quoted(path); return;
    case FileRead::kRefused: out->error = Quoted(path) + ": " + why; return;
  }
  DecodeBytes(Quoted(path), std::move(bytes), out);
}

void TextureCache::AddImage(const std::string& name, std::vector<uint8_t> bytes) {
  // The first binding of a name wins, even one that recorded a missing file, so embedded images
  // must be added before their names are looked up.
  if (name.empty() || byName_.count(name)) return;
  embedded_.push_back(std::make_unique<File>());
  File* file = embedded_.back().get();
  file->decoded = std::make_shared<CachedTexture>();
  file->decoded->path = name;
  DecodeBytes("embedded image " + Quoted(name), std::move(bytes), file->decoded.get());
  byName_[name] = file;
}

// `label` names the image in errors: the quoted path, or what holds it.
void TextureCache::DecodeBytes(const std::string& label, std::vector<uint8_t> bytes, CachedTexture* out) {
  std::string why;
  // The decoder refuses pixels beyond what is left before allocating them.
  const uint64_t kept = options_.keepBytes ? bytes.size() : 0;
  // Pixels and kept file bytes share what is left: with 10 MiB left and 1 MiB to keep, the decoder
  // may use 9 MiB.
  const uint64_t left = budget_.Limit() - budget_.Used();
  if (kept > left) {
    out->error = OverBudget(label);
    return;
  }
  if (!DecodeImage(bytes.data(), bytes.size(), &out->image, &why, size_t(std::min<uint64_t>(left - kept, SIZE_MAX)))) {
    out->error = label + ": " + why;
    return;
  }
  // Charged only after a successful decode, so a refused image uses up no budget.
  budget_.Take(uint64_t(out->image.pixels.size()) * 4 + kept);
  out->alpha = ClassifyAlpha(out->image);
  if (options_.keepBytes) out->bytes = std::move(bytes);
}

std::string TextureCache::OverBudget(const std::string& label) const {
  return label + ": the model's textures need more than their limit of " + std::to_string(budget_.Limit() >> 20) +
         " MiB";
}

// Builds the mip chain on first request and hands out the same texture afterwards. On failure it
// returns null and sets `error`, which is otherwise left untouched.
Ref<Direct3DTexture8> TextureCache::Texture(const std::string& name, std::string* error) {
  File* file = Load(name);
  if (!file) {
    *error = "no texture named";
    return nullptr;
  }
  if (!file->decoded->Usable()) {
    *error = file->decoded->error;
    return nullptr;
  }
  if (!file->built) {
    // Set before the attempt, so a failed build is not repeated; later calls report the stored
    // textureError.
    file->built = true;
    const Image& image = file->decoded->image;
    const TextureRequest request;
    TextureShape shape;
    Ref<Direct3DTexture8> texture = MakeRef<Direct3DTexture8>();
    std::string why;
    // The shape is worked out here so that the chain can be charged before it is allocated;
    // BuildTexture derives the same one from the same request. A 100x60 image becomes 128x64 with
    // 8 levels, 43692 bytes.
    if (!ChooseTextureShape(image.width, image.height, request, &shape, &why)) {
      file->textureError = Quoted(file->decoded->path) + ": " + why;
    } else if (!budget_.Take(ChainBytes(shape))) {
      file->textureError = OverBudget(Quoted(file->decoded->path));
    } else {
      try {
        if (FAILED(BuildTexture(image, request, texture.get(), &why)))
          file->textureError = Quoted(file->decoded->path) + ": " + why;
        else
          file->texture = std::move(texture);
      } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary error for this texture, and the partly filled
        // one is released with its local reference.
        file->textureError = Quoted(file->decoded->path) + ": out of memory";
      }
    }
  }
  if (!file->texture) *error = file->textureError;
  return file->texture;
}

// Swapping empties the list, so a warning is handed over once.
std::vector<std::string> TextureCache::TakeWarnings() {
  std::vector<std::string> taken;
  taken.swap(warnings_);
  return taken;
}
