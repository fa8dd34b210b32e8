/*
 * Walks the object tree to turn each placed mesh into an XMeshPart that carries its composed
 * transform. A first pass indexes materials and top-level meshes by name and notes which meshes
 * frames refer to. It has to finish before the walk, since a mesh may stand in the file ahead of
 * the frame that names it. The walk then takes the roots in order, passes the world matrix down
 * through nested frames, and appends a part for each mesh it meets. A failure at any depth sets
 * the reason and stops the whole walk.
 */
#include "platform/util/xfile/x_scene.h"

#include <cstring>
#include <unordered_set>

#include "platform/util/xfile/x_matrix.h"
#include "platform/util/xfile/x_values.h"

namespace {

// What one entry of a name index costs: the node, its hash bucket, the name.
constexpr uint64_t kIndexEntryBytes = 64;

// Serves a single Run: the name indexes fill once and are then only looked up. It borrows the
// tree, lexer and output vectors, which must outlive it.
class SceneWalker {
 public:
  SceneWalker(XLexer& lexer, const XTree& tree, MemoryBudget& budget, std::vector<XMeshPart>* parts,
              std::string* reason, std::vector<XFrame>* frames)
      : lex_(lexer), tree_(tree), budget_(budget), parts_(parts), reason_(reason), frames_(frames) {}
  bool Run();

 private:
  bool IndexNames();
  bool Frame(const XNode& frame, const double* parentWorld, int32_t parent);
  bool Mesh(const XNode& mesh, const double* world, int32_t frame);

  XLexer& lex_;
  const XTree& tree_;
  MemoryBudget& budget_;
  std::vector<XMeshPart>* parts_;
  std::string* reason_;
  std::vector<XFrame>* frames_;
  XMaterialNames materials_;
  std::unordered_map<std::string, uint32_t> meshes_;  // top-level meshes by name
  std::unordered_set<uint32_t> placed_;               // top-level meshes that frames name
};

// Charged as one entry per node and per frame child, before any is added.
bool SceneWalker::IndexNames() {
  // An upper bound, as most nodes are not indexed. For 10 nodes, two of them frames with 3
  // children each, it is 16 entries, charged as 1024 bytes.
  uint64_t entries = tree_.nodes.size();
  for (const XNode& n : tree_.nodes)
    if (n.kind == XKind::kFrame) entries += n.children.size();
  if (!budget_.TakeArray(entries, kIndexEntryBytes)) {
    *reason_ = lex_.Where(0) + ": " + budget_.Refusal();
    return false;
  }
  for (uint32_t root : tree_.roots) {
    const XNode& n = tree_.nodes[root];
    // `emplace` leaves an existing key alone, so the first object of a name wins. Doing the roots
    // first is what puts a top-level material ahead of a nested one that stands earlier in the
    // file.
    if (n.kind == XKind::kMaterial && !n.name.empty()) materials_.emplace(n.name, root);
    if (n.kind == XKind::kMesh && !n.name.empty()) meshes_.emplace(n.name, root);
  }
  for (uint32_t i = 0; i < tree_.nodes.size(); ++i) {
    const XNode& n = tree_.nodes[i];
    if (n.kind == XKind::kMaterial && !n.name.empty()) materials_.emplace(n.name, i);  // keeps a top-level one
    if (n.kind != XKind::kFrame) continue;
    for (const XChild& c : n.children) {
      // Only children given by reference are looked up. A name that matches no top-level mesh is
      // passed over here and again in Frame.
      const auto found = c.node < 0 ? meshes_.find(c.ref) : meshes_.end();
      if (found != meshes_.end()) placed_.insert(found->second);
    }
  }
  return true;
}

bool SceneWalker::Run() {
  if (!IndexNames()) return false;
  double identity[16];
  IdentityMatrix(identity);
  for (uint32_t root : tree_.roots) {
    const XNode& n = tree_.nodes[root];
    if (n.kind == XKind::kFrame && !Frame(n, identity, -1)) return false;
    // A mesh that some frame names is left to that frame; reading it here as well would put it in
    // the result twice.
    if (n.kind == XKind::kMesh && !placed_.count(root) && !Mesh(n, identity, -1)) return false;
  }
  return true;
}

// Recursion depth is bounded by the tree's nesting limit.
bool SceneWalker::Frame(const XNode& frame, const double* parentWorld, int32_t parent) {
  double local[16], world[16];
  IdentityMatrix(local);
  // The matrix is looked for before any other child is handled, so it also applies to meshes and
  // frames that precede it. The first matrix counts, and a frame without one keeps the identity
  // and passes its parent's transform on.
  for (const XChild& c : frame.children) {
    if (c.node < 0 || tree_.nodes[size_t(c.node)].kind != XKind::kFrameTransformMatrix) continue;
    XValueReader r(lex_, tree_.nodes[size_t(c.node)], reason_);
    if (!r.Numbers(local, 16)) return false;
    break;
  }
  // The order matters: with a child that moves by 2 under a parent that scales by 3, x = 1 becomes
  // (1 + 2) * 3 = 9, not 1 * 3 + 2 = 5.
  MultiplyMatrices(local, parentWorld, world);
  int32_t self = -1;
  if (frames_) {  // one record per Frame object: frames are never named by reference
    // A name of 16 or more characters is charged for storage of its own, 25 bytes for 24
    // characters; shorter ones count as part of the XFrame that Grow covers.
    if (!budget_.Grow(frames_, 1) || (frame.name.size() >= 16 && !budget_.Take(frame.name.size() + 1))) {
      *reason_ = lex_.Where(frame.pos) + ": " + frame.type + ": " + budget_.Refusal();
      return false;
    }
    // Kept as an index because nested frames append to the same vector and may move its elements.
    // The record stores the local matrix, not the composed one, so the parent links are needed to
    // rebuild the world transform.
    self = int32_t(frames_->size());
    frames_->emplace_back();
    frames_->back().name = frame.name;
    frames_->back().parent = parent;
    std::memcpy(frames_->back().transform, local, sizeof local);
  }
  for (const XChild& c : frame.children) {
    if (c.node < 0) {
      const auto found = meshes_.find(c.ref);
      if (found != meshes_.end() && !Mesh(tree_.nodes[found->second], world, self)) return false;
      continue;
    }
    const XNode& child = tree_.nodes[size_t(c.node)];
    if (child.kind == XKind::kFrame && !Frame(child, world, self)) return false;
    if (child.kind == XKind::kMesh && !Mesh(child, world, self)) return false;
  }
  return true;
}

// A mesh named by reference many times is read, and charged, each time.
bool SceneWalker::Mesh(const XNode& mesh, const double* world, int32_t frame) {
  if (!budget_.Grow(parts_, 1)) {
    *reason_ = lex_.Where(mesh.pos) + ": " + mesh.type + ": " + budget_.Refusal();
    return false;
  }
  parts_->emplace_back();
  XMeshPart& part = parts_->back();
  // Must come before ReadXMeshPart, which looks at the matrix to choose the precision of the
  // normals.
  std::memcpy(part.world, world, sizeof part.world);
  part.frame = frame;
  // Pointer arithmetic gives the index, so `mesh` must be an element of `tree_.nodes` and never a
  // copy. ReadXSkins uses it later to find the same object again.
  part.node = uint32_t(&mesh - tree_.nodes.data());
  return ReadXMeshPart(lex_, tree_, mesh, materials_, budget_, &part, reason_);
}

}  // namespace

bool CollectXMeshParts(XLexer& lexer, const XTree& tree, MemoryBudget& budget, std::vector<XMeshPart>* parts,
                       std::string* reason, std::vector<XFrame>* frames) {
  return SceneWalker(lexer, tree, budget, parts, reason, frames).Run();
}
