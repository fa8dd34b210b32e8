// Merges the meshes of a file into one XMesh.
//
// - Vertex format: the union of what the meshes have (normals, colours,
//   texture coordinates); parts a mesh lacks are zero, colours white.
// - Vertices: one per distinct (position, normal) pair of a mesh. The file's
//   vertices come first in file order, each with the normal it first meets;
//   split copies follow in the order the faces meet them. Unused positions
//   stay, with a zero normal.
// - Positions go through the mesh's frame transform; normals through the
//   inverse transpose of its upper 3x3, rescaled to the length they had in the
//   file (so a scaling frame neither shrinks nor stretches them).
// - Faces become triangle fans (0,1,2), (0,2,3)...; degenerate ones are kept.
// - Materials: each mesh's list in turn; meshes without a list share one
//   white default material placed after all listed ones.
#pragma once

#include <string>
#include <vector>

#include "platform/util/xfile/x_part.h"
#include "platform/util/xfile/x_scene_view.h"

// With `meshes`, one XSceneMesh per part gets its vertex range, frame and
// per-vertex sources (positions and normals as the file gives them). What
// the merge builds, and its working space, is charged to `budget` first.
// Each part's arrays are released (and given back to `budget`) as soon as
// the merge is done with them, so what is held while merging stays near the
// merged mesh; a part keeps its counts, materials, frame and node.
bool MergeXMeshParts(std::vector<XMeshPart>& parts, MemoryBudget& budget, XMesh* out, std::string* reason,
                     std::vector<XSceneMesh>* meshes = nullptr);
