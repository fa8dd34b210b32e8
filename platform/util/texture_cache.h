// One model's textures (or one set of keyframe poses'): each name a material
// gives is looked up once (file_lookup.h), each file is read and decoded
// once and shared by every material naming it, and everything decoded is
// charged to one budget for the whole model, so that many materials naming
// one large file cost what one does, and many large files are refused.
//
//   TextureCache cache(modelDirectory);
//   std::shared_ptr<const CachedTexture> t = cache.Find(material.texture);   // null: no name
//   if (t && t->Usable()) Draw(t->image, t->alpha); else if (t) Warn(t->error);
//   Ref<Direct3DTexture8> chain = cache.Texture(material.texture, &why);    // built once per file
//   for (const std::string& w : cache.TakeWarnings()) Warn(w);              // "found as", once per name
//
// The budget holds the decoded pixels, the mip chains built from them and,
// when the cache keeps them (Options::keepBytes, for writers that embed the
// file as it is), the files' bytes. Each decode is given what is left, so
// pixels past it are refused before they are allocated; a texture refused
// says why, and the model goes on without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device/d3d8.h"
#include "platform/util/file_lookup.h"
#include "platform/util/image.h"
#include "platform/util/material_alpha.h"
#include "platform/util/memory_budget.h"

// One texture file as decoded, shared by the materials that name it.
struct CachedTexture {
  std::string path;   // the file read (an embedded image's name); empty when none was found
  std::string error;  // why it cannot be used ("texture 'x' not found", "'path': reason"); empty when usable
  Image image;        // decoded, rows top first
  TextureAlpha alpha = TextureAlpha::kOpaque;  // ClassifyAlpha(image)
  std::vector<uint8_t> bytes;                  // the file as stored, with Options::keepBytes

  bool Usable() const { return error.empty(); }
};

class TextureCache {
 public:
  static constexpr uint64_t kBudgetBytes = uint64_t(1) << 30;

  struct Options {
    bool keepBytes = false;  // keep each file's bytes beside its pixels
    uint64_t budgetBytes = kBudgetBytes;
  };

  explicit TextureCache(std::string modelDirectory) : TextureCache(std::move(modelDirectory), Options()) {}
  TextureCache(std::string modelDirectory, Options options);

  // The file a material's texture name stands for, decoded (or why not);
  // null for an empty name. The same name, or another name of the same
  // file, gives the same entry.
  std::shared_ptr<const CachedTexture> Find(const std::string& name);

  // An image the model file holds itself (a .glb's), decoded now and found
  // by its name before any file is looked for.
  void AddImage(const std::string& name, std::vector<uint8_t> bytes);

  // The texture the programs draw with: the full mip chain of the default
  // request (texture_build.h), built once per file. Null, with the reason,
  // when the name gives no usable texture.
  Ref<Direct3DTexture8> Texture(const std::string& name, std::string* error);

  // The warnings since the last call: a texture found by anything but the
  // name as given (TextureFoundAs), once per name.
  std::vector<std::string> TakeWarnings();

  uint64_t BytesUsed() const { return budget_.Used(); }

 private:
  struct File {
    std::shared_ptr<CachedTexture> decoded;
    Ref<Direct3DTexture8> texture;
    std::string textureError;
    bool built = false;
  };
  File* Load(const std::string& name);
  void Decode(const std::string& path, CachedTexture* out);
  void DecodeBytes(const std::string& label, std::vector<uint8_t> bytes, CachedTexture* out);
  std::string OverBudget(const std::string& path) const;

  std::string directory_;
  Options options_;
  FileFinder finder_;
  MemoryBudget budget_;
  std::unordered_map<std::string, File*> byName_;
  std::unordered_map<std::string, std::unique_ptr<File>> byFile_;  // by canonical path; "" for not found
  std::vector<std::unique_ptr<File>> missing_, embedded_;
  std::vector<std::string> warnings_;
};
