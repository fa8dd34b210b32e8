// Finds every mesh of a .x file: top-level meshes, and meshes at any depth
// of the Frame hierarchy with their frames' transforms composed (a child
// frame's matrix first, then its parent's: p' = p * child * parent).
// A frame may also name a top-level mesh by reference; such a mesh is placed
// by that frame and not again at the top level. Each mesh placed, however
// often it is named, is charged to `budget` in full.
#pragma once

#include <string>
#include <vector>

#include "platform/util/xfile/x_part.h"
#include "platform/util/xfile/x_scene_view.h"

// With `frames`, every frame walked is recorded there, parents first, and
// each part's `frame` indexes it.
bool CollectXMeshParts(XLexer& lexer, const XTree& tree, MemoryBudget& budget, std::vector<XMeshPart>* parts,
                       std::string* reason, std::vector<XFrame>* frames = nullptr);
