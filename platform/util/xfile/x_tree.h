// The object tree of a .x file: the data objects the mesh builder reads,
// with their nesting and references, and where each one's data starts.
// Objects of any other type, and template declarations, are skipped whole
// while the tree is built. Stray '}' between or after top-level objects
// (some exporters write them) are read past with one warning; one before
// any object is refused. Data values are not stored here: the builder
// reads them again from `dataPos` with XValueReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/memory_budget.h"
#include "platform/util/xfile/x_lexer.h"

// Objects nested deeper than this are refused (the tree is built without
// recursion, but the builder walks frames recursively).
constexpr int kXMaxDepth = 256;

enum class XKind : uint8_t {
  kFrame,
  kFrameTransformMatrix,
  kMesh,
  kMeshNormals,
  kMeshTextureCoords,
  kMeshVertexColors,
  kMeshMaterialList,
  kMaterial,
  kTextureFilename,
  kSkinWeights,
  kXSkinMeshHeader,
  kAnimationSet,
  kAnimation,
  kAnimationKey,
  kAnimationOptions,
  kAnimTicksPerSecond,
};

struct XChild {
  int32_t node = -1;  // index into XTree::nodes, or -1 for a reference
  std::string ref;    // the referenced object's name
  size_t pos = 0;
};

struct XNode {
  XKind kind;
  std::string type, name;  // type as spelled in the file
  size_t pos = 0;          // of the type word
  size_t dataPos = 0;      // just after the opening brace
  size_t endPos = 0;       // of the closing brace
  std::vector<XChild> children;
};

struct XTree {
  std::vector<XNode> nodes;
  std::vector<uint32_t> roots;  // top-level objects, in file order
  // Things read past rather than refused, one line each ("line 90: ...").
  std::vector<std::string> warnings;
};

// Every node, child entry and name is charged to `budget` before it is stored.
bool BuildXTree(XLexer& lexer, MemoryBudget& budget, XTree* tree, std::string* reason);
