// The steps every reader of a .x file shares: header, inflating (compressed
// formats), the lexer and the object tree, then the meshes as parts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/util/xfile/x_header.h"
#include "platform/util/xfile/x_lexer.h"
#include "platform/util/xfile/x_part.h"
#include "platform/util/xfile/x_scene_view.h"
#include "platform/util/xfile/x_tree.h"

struct XParsed {
  XHeader header;
  std::vector<uint8_t> inflated;  // the body of a compressed file
  std::unique_ptr<XLexer> lexer;  // over the body
  XTree tree;
  std::vector<XMeshPart> parts;
};

// Reads up to the parts; with `frames` the frame hierarchy is recorded too
// (CollectXMeshParts). Fails when the file has no mesh or no faces. All it
// builds is charged to `budget` first (memory_budget.h).
bool ParseXFile(const void* data, size_t size, MemoryBudget& budget, XParsed* out, std::string* reason,
                std::vector<XFrame>* frames);

// Runs `read`; running out of memory in it anyway (what no budget charges:
// small objects, the allocator's own) becomes a refusal of the file, with
// "out of memory reading the file" in `reason`, never an abort.
bool XRefuseOutOfMemory(const std::function<bool()>& read, std::string* reason);

// Frames by name (the first of each name), for skin weights and animations.
using XFrameNames = std::unordered_map<std::string, int32_t>;

// The SkinWeights and XSkinMeshHeader children of `part`'s Mesh (x_skin.cpp),
// after the merge has given `out` its vertices' sources: weights naming
// vertices past the mesh are dropped with a warning, and the influences the
// merged vertices get are charged to `budget`.
bool ReadXSkins(XLexer& lexer, const XTree& tree, const XMeshPart& part, const XFrameNames& frames,
                MemoryBudget& budget, XSceneMesh* out, std::vector<std::string>* warnings, std::string* reason);

// The top-level AnimationSets and AnimTicksPerSecond (x_animation.cpp).
bool ReadXAnimations(XLexer& lexer, const XTree& tree, const XFrameNames& frames, MemoryBudget& budget, XScene* out,
                     std::string* reason);
