/*
 * Builds the object tree of a .x file in one pass over the lexer's tokens, keeping a stack of open
 * objects instead of recursing. Objects of a known type, in a place where they are read, become
 * nodes that record where their data starts and ends; the numbers themselves are passed over and
 * left for later readers. Templates and other objects are skipped to their matching brace, and
 * references are kept as children by name, without being looked up here. The tree's growth is
 * charged to the budget first, and kept and skipped objects share one nesting limit.
 */
#include "platform/util/xfile/x_tree.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

namespace {

// Type names compare without case: exporters write both TextureFilename and TextureFileName.
bool FindKind(std::string_view type, XKind* kind) {
  static const struct {
    const char* name;
    XKind kind;
  } kKinds[] = {{"Frame", XKind::kFrame},
                {"FrameTransformMatrix", XKind::kFrameTransformMatrix},
                {"Mesh", XKind::kMesh},
                {"MeshNormals", XKind::kMeshNormals},
                {"MeshTextureCoords", XKind::kMeshTextureCoords},
                {"MeshVertexColors", XKind::kMeshVertexColors},
                {"MeshMaterialList", XKind::kMeshMaterialList},
                {"Material", XKind::kMaterial},
                {"TextureFilename", XKind::kTextureFilename},
                {"SkinWeights", XKind::kSkinWeights},
                {"XSkinMeshHeader", XKind::kXSkinMeshHeader},
                {"AnimationSet", XKind::kAnimationSet},
                {"Animation", XKind::kAnimation},
                {"AnimationKey", XKind::kAnimationKey},
                {"AnimationOptions", XKind::kAnimationOptions},
                {"AnimTicksPerSecond", XKind::kAnimTicksPerSecond}};
  // The lengths must agree first: `strncasecmp` looks at `type.size()` characters, so "Mesh" alone
  // would also match the start of "MeshNormals".
  for (const auto& k : kKinds)
    if (type.size() == strlen(k.name) && strncasecmp(type.data(), k.name, type.size()) == 0) {
      *kind = k.kind;
      return true;
    }
  return false;
}

// Skin and animation objects are read only where they belong; elsewhere
// they are skipped whole like any unknown object, as they always were.
bool BelongsHere(XKind kind, const XNode* parent) {
  // A null parent means the top level. The kinds under `default` are accepted at any place, and it
  // is up to later readers what they do with them there.
  switch (kind) {
    case XKind::kSkinWeights:
    case XKind::kXSkinMeshHeader: return parent && parent->kind == XKind::kMesh;
    case XKind::kAnimationSet:
    case XKind::kAnimTicksPerSecond: return !parent;
    case XKind::kAnimation: return parent && parent->kind == XKind::kAnimationSet;
    case XKind::kAnimationKey:
    case XKind::kAnimationOptions: return parent && parent->kind == XKind::kAnimation;
    default: return true;
  }
}

// Each method starts with `t_` at the token that led to it and returns with its own last token
// taken, so `Run` can simply ask for the next. `open_` holds indices, not pointers, because
// `nodes` may move when it grows.
class TreeBuilder {
 public:
  TreeBuilder(XLexer& lexer, MemoryBudget& budget, XTree* tree, std::string* reason)
      : lex_(lexer), budget_(budget), tree_(tree), reason_(reason) {}
  bool Run();

 private:
  bool Fail(size_t pos, const std::string& what) {
    *reason_ = lex_.Where(pos) + ": " + what;
    return false;
  }
  bool Next() { return lex_.Next(&t_, reason_); }
  bool OpenObject();
  bool SkipBody(const std::string& type, size_t depth);
  bool SkipTemplate();
  bool ReadReference();
  bool AddChild(XChild child);
  // A text under 16 characters is taken to fit inside the string object and costs nothing extra;
  // one of 20 is charged 21, with its terminator.
  bool Charge(const std::string& text) { return text.size() < 16 || budget_.Take(text.size() + 1); }
  void WarnStrayBraces();

  XLexer& lex_;
  MemoryBudget& budget_;
  XTree* tree_;
  std::string* reason_;
  XToken t_;
  std::vector<uint32_t> open_;     // objects being read, outermost first
  size_t strayBrace_ = SIZE_MAX;   // the first '}' that closed nothing
  // Chooses the wording of the warning: whether the stray '}' stood between objects or after the
  // last one.
  bool objectAfterStray_ = false;  // an object follows one
  bool seenObject_ = false;        // a top-level object, read or skipped
};

bool TreeBuilder::Run() {
  for (;;) {
    if (!Next()) return false;
    switch (t_.kind) {
      case XTok::kEnd:
        if (!open_.empty()) return Fail(t_.pos, "data ends inside " + tree_->nodes[open_.back()].type);
        WarnStrayBraces();
        return true;
      case XTok::kTemplate:
        if (!SkipTemplate()) return false;
        break;
      case XTok::kWord:
        // Both flags look at `open_` before `OpenObject` pushes onto it; afterwards a top-level
        // object would look nested.
        objectAfterStray_ = objectAfterStray_ || (open_.empty() && strayBrace_ != SIZE_MAX);
        seenObject_ = seenObject_ || open_.empty();
        if (!OpenObject()) return false;
        break;
      case XTok::kOBrace:
        if (open_.empty()) return Fail(t_.pos, "reference outside any object");
        if (!ReadReference()) return false;
        break;
      case XTok::kCBrace:
        // Skipped objects, templates and references take their own closing braces, so a '}' seen
        // here ends the innermost kept object or, with none open, is a stray. Strays are tolerated
        // once some top-level object has been seen.
        if (open_.empty()) {
          if (!seenObject_) return Fail(t_.pos, "'}' without an object to close");
          if (strayBrace_ == SIZE_MAX) strayBrace_ = t_.pos;
          break;
        }
        tree_->nodes[open_.back()].endPos = t_.pos;
        open_.pop_back();
        break;
      default:  // data of the open object, read later; separators between objects
        if (open_.empty() && t_.kind != XTok::kOther) return Fail(t_.pos, "data outside any object");
        // One number token leads here, then the whole run after it is passed over without making
        // tokens. Between objects nothing is skipped this way, so that a number there still comes
        // back as a token and is refused.
        if (!open_.empty()) lex_.SkipData();
        break;
    }
  }
}

// A '}' between or after top-level objects closes nothing: some exporters
// close their frames once too often and go on with the animation. Read past,
// with one warning naming the first.
void TreeBuilder::WarnStrayBraces() {
  if (strayBrace_ == SIZE_MAX) return;
  tree_->warnings.push_back(lex_.Where(strayBrace_) + ": '}' " +
                            (objectAfterStray_ ? "without an object to close" : "after the last object") + " ignored");
}

// At the type word: reads the optional name and the '{'.
bool TreeBuilder::OpenObject() {
  XNode node;
  node.type = std::string(t_.text);
  node.pos = t_.pos;
  if (!Next()) return false;
  if (t_.kind == XTok::kWord || t_.kind == XTok::kNumber) {  // names may be numbers: "Frame 294 {"
    node.name = std::string(t_.text);
    if (!Next()) return false;
  }
  if (t_.kind != XTok::kOBrace) return Fail(t_.pos, "expected '{' after " + XPrintable(node.type));
  const size_t depth = open_.size() + 1;
  if (depth > size_t(kXMaxDepth)) return Fail(t_.pos, "objects nested deeper than " + std::to_string(kXMaxDepth));
  // This pointer goes stale once `nodes` grows below, so it is used just for the check that
  // follows.
  const XNode* parent = open_.empty() ? nullptr : &tree_->nodes[open_.back()];
  if (!FindKind(node.type, &node.kind) || !BelongsHere(node.kind, parent)) return SkipBody(node.type, depth);
  node.dataPos = lex_.Pos();
  const uint32_t index = uint32_t(tree_->nodes.size());
  // The parent gets the index the node is about to have. This must come before `open_.push_back`,
  // or `AddChild` would list the node as its own child.
  if (!Charge(node.type) || !Charge(node.name) || !budget_.Grow(&tree_->nodes, 1) ||
      !AddChild(XChild{int32_t(index), {}, node.pos}))
    return Fail(node.pos, budget_.Refusal());
  tree_->nodes.push_back(std::move(node));
  open_.push_back(index);
  return true;
}

// False when the budget has no room for it.
bool TreeBuilder::AddChild(XChild child) {
  if (open_.empty()) {
    if (child.node < 0) return true;
    if (!budget_.Grow(&tree_->roots, 1)) return false;
    tree_->roots.push_back(uint32_t(child.node));
    return true;
  }
  std::vector<XChild>& children = tree_->nodes[open_.back()].children;
  if (!Charge(child.ref) || !budget_.Grow(&children, 1)) return false;
  children.push_back(std::move(child));
  return true;
}

// After the '{' of an object we do not read: skips to its matching '}'.
bool TreeBuilder::SkipBody(const std::string& type, size_t depth) {
  // `level` counts braces open within the skipped object, itself included, while `depth` is where
  // that object stands. At depth 3 an inner '{' makes `level` 2, and 2 + 3 - 1 = 4 is held against
  // the limit.
  for (size_t level = 1; level > 0;) {
    if (!Next()) return false;
    if (t_.kind == XTok::kEnd) return Fail(t_.pos, "data ends inside " + XPrintable(type));
    if (t_.kind == XTok::kOBrace && ++level + depth - 1 > size_t(kXMaxDepth))
      return Fail(t_.pos, "objects nested deeper than " + std::to_string(kXMaxDepth));
    if (t_.kind == XTok::kCBrace) --level;
    // Not after the final '}': what follows belongs to the surrounding level, where `Run` must see
    // it.
    if (level > 0) lex_.SkipData();
  }
  return true;
}

bool TreeBuilder::SkipTemplate() {
  // Kept so that a missing body is reported at the `template` word, not where the search for '{'
  // gave up.
  const size_t at = t_.pos;
  do {
    if (!Next()) return false;
    if (t_.kind == XTok::kEnd || t_.kind == XTok::kCBrace) return Fail(at, "template declaration without a body");
  } while (t_.kind != XTok::kOBrace);
  return SkipBody("template", open_.size() + 1);
}

// After the '{' of "{ Name }", "{ <GUID> }" or "{ Name <GUID> }".
bool TreeBuilder::ReadReference() {
  // The first word or number becomes the name and a second one is refused. GUIDs are read past
  // without being kept, so "{ <GUID> }" adds a child whose `ref` is empty.
  XChild ref;
  ref.pos = t_.pos;
  for (;;) {
    if (!Next()) return false;
    if (t_.kind == XTok::kCBrace) break;
    if ((t_.kind == XTok::kWord || t_.kind == XTok::kNumber) && ref.ref.empty())
      ref.ref = std::string(t_.text);
    else if (t_.kind != XTok::kGuid && t_.kind != XTok::kOther)
      return Fail(t_.pos, "bad reference (expected a name or a GUID before '}')");
  }
  // Saved because `ref` has been moved from by the time `Fail` needs the position.
  const size_t at = ref.pos;
  return AddChild(std::move(ref)) || Fail(at, budget_.Refusal());
}

}  // namespace

// On failure `tree` keeps whatever had been built up to that point.
bool BuildXTree(XLexer& lexer, MemoryBudget& budget, XTree* tree, std::string* reason) {
  return TreeBuilder(lexer, budget, tree, reason).Run();
}
