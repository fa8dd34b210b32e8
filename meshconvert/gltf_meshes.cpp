// Meshes, their primitives (one per material) and skins. Positions and
// normals are the file's own (before any frame transform): the node of the
// mesh's frame, or the skin, moves them as the file's frames do.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "meshconvert/gltf_build.h"

namespace {

// Where the parts of a merged vertex lie (x_mesh.h's order).
struct Layout {
  int normal = -1, colour = -1, texcoord = -1;
};

Layout LayoutOf(DWORD fvf) {
  Layout l;
  int offset = 12;
  if (fvf & D3DFVF_NORMAL) l.normal = offset, offset += 12;
  if (fvf & D3DFVF_DIFFUSE) l.colour = offset, offset += 4;
  if (fvf & (D3DFVF_TEX1 | D3DFVF_TEX2)) l.texcoord = offset;
  return l;
}

float Finite(float v, uint32_t* bad) {
  if (std::isfinite(v)) return v;
  ++*bad;
  return 0.0f;
}

struct MeshCounts {
  uint32_t badNumbers = 0, normalsReplaced = 0, manyInfluences = 0, weightsDropped = 0;
};

// Each mesh's triangles (indices into the merged mesh's), sorted by
// material and otherwise in file order: one pass over all triangles.
std::vector<std::vector<uint32_t>> TrianglesOfMeshes(const XScene& scene) {
  const XMesh& mesh = scene.mesh;
  std::vector<uint32_t> firsts;
  for (const XSceneMesh& m : scene.meshes) firsts.push_back(m.firstVertex);
  std::vector<std::vector<uint32_t>> out(scene.meshes.size());
  for (size_t t = 0; t < mesh.attributes.size(); ++t) {
    const uint32_t v = mesh.indices[3 * t];
    const size_t m = size_t(std::upper_bound(firsts.begin(), firsts.end(), v) - firsts.begin());
    if (m > 0 && v - firsts[m - 1] < scene.meshes[m - 1].vertexCount) out[m - 1].push_back(uint32_t(t));
  }
  for (std::vector<uint32_t>& triangles : out)
    std::stable_sort(triangles.begin(), triangles.end(),
                     [&](uint32_t a, uint32_t c) { return mesh.attributes[a] < mesh.attributes[c]; });
  return out;
}

void Cross(const float* a, const float* b, const float* c, float* n) {
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = u[1] * v[2] - u[2] * v[1], n[1] = u[2] * v[0] - u[0] * v[2], n[2] = u[0] * v[1] - u[1] * v[0];
}

bool Normalise(float* n) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 1e-20f) || !std::isfinite(length)) return false;
  for (int k = 0; k < 3; ++k) n[k] /= length;
  return true;
}

struct Attributes {
  std::vector<float> positions, normals, texcoords;
  std::vector<uint8_t> colours;
};

// Positions and normals mirrored; a normal that is zero (or missing) takes
// the normal of the first face that uses its vertex.
void VertexData(const XScene& scene, const XSceneMesh& m, const std::vector<uint32_t>& triangles, Attributes* out,
                MeshCounts* counts) {
  const XMesh& mesh = scene.mesh;
  const Layout layout = LayoutOf(mesh.fvf);
  const size_t n = m.vertexCount;
  out->positions.resize(n * 3);
  for (size_t v = 0; v < n; ++v)
    for (int k = 0; k < 3; ++k)
      out->positions[v * 3 + k] = Finite(m.positions[v * 3 + k], &counts->badNumbers) * (k == 2 ? -1.0f : 1.0f);
  if (layout.normal >= 0) {
    out->normals.assign(n * 3, 0.0f);
    std::vector<uint8_t> done(n, 0);
    for (size_t v = 0; v < n && !m.normals.empty(); ++v) {
      float* p = &out->normals[v * 3];
      for (int k = 0; k < 3; ++k) p[k] = std::isfinite(m.normals[v * 3 + k]) ? m.normals[v * 3 + k] : 0.0f;
      p[2] = -p[2];
      done[v] = Normalise(p);
    }
    for (uint32_t t : triangles) {
      const uint32_t* i = &mesh.indices[3 * size_t(t)];
      float face[3];
      // Mirrored, the triangle (0, 2, 1) is the front one.
      Cross(&out->positions[size_t(i[0] - m.firstVertex) * 3], &out->positions[size_t(i[2] - m.firstVertex) * 3],
            &out->positions[size_t(i[1] - m.firstVertex) * 3], face);
      if (!Normalise(face)) continue;
      for (int c = 0; c < 3; ++c) {
        const size_t v = i[c] - m.firstVertex;
        if (done[v]) continue;
        std::memcpy(&out->normals[v * 3], face, sizeof face);
        done[v] = 2;
      }
    }
    for (size_t v = 0; v < n; ++v) {
      if (done[v] == 1) continue;
      if (done[v] == 0) out->normals[v * 3 + 1] = 1.0f;  // used by no face with an area
      ++counts->normalsReplaced;
    }
  }
  const uint8_t* bytes = mesh.vertices.data() + size_t(m.firstVertex) * mesh.stride;
  if (layout.texcoord >= 0) {
    out->texcoords.resize(n * 2);
    for (size_t v = 0; v < n; ++v) {
      float uv[2];
      std::memcpy(uv, bytes + v * mesh.stride + size_t(layout.texcoord), sizeof uv);
      out->texcoords[v * 2] = Finite(uv[0], &counts->badNumbers);
      out->texcoords[v * 2 + 1] = Finite(uv[1], &counts->badNumbers);
    }
  }
  if (layout.colour >= 0) {
    out->colours.resize(n * 4);
    for (size_t v = 0; v < n; ++v) {
      uint32_t argb;
      std::memcpy(&argb, bytes + v * mesh.stride + size_t(layout.colour), 4);
      uint8_t* c = &out->colours[v * 4];
      c[0] = uint8_t(argb >> 16), c[1] = uint8_t(argb >> 8), c[2] = uint8_t(argb), c[3] = uint8_t(argb >> 24);
    }
  }
}

void Bounds(const std::vector<float>& p, std::vector<double>* lo, std::vector<double>* hi) {
  lo->assign(3, 0.0), hi->assign(3, 0.0);
  for (size_t v = 0; v < p.size() / 3; ++v)
    for (int k = 0; k < 3; ++k) {
      const double x = p[v * 3 + k];
      if (v == 0 || x < (*lo)[k]) (*lo)[k] = x;
      if (v == 0 || x > (*hi)[k]) (*hi)[k] = x;
    }
}

// --- Skins ---

struct Joint {
  int node;
  double inverseBind[16];  // mirrored, glTF's order
};

struct SkinBuild {
  std::vector<Joint> joints;
  std::map<int32_t, std::vector<int>> ofFrame;  // frame -> its joints
  int own = -1;                                 // the joint of the mesh's own frame
};

int AddNode(GltfBuild* b, const std::string& name, int parent) {
  tinygltf::Node node;
  node.name = GltfName(name);
  b->model.nodes.push_back(node);
  const int index = int(b->model.nodes.size()) - 1;
  if (parent >= 0)
    b->model.nodes[size_t(parent)].children.push_back(index);
  else
    b->model.scenes[0].nodes.push_back(index);
  return index;
}

// A frame's joint with this offset: the frame's node for its first offset,
// an unmoved child of it for each other (joints are distinct nodes).
int JointOf(GltfBuild* b, SkinBuild* s, int32_t frame, const double* offset, const std::string& name) {
  double m[16];
  MirrorMatrix(offset, m);
  for (double& v : m)
    if (!std::isfinite(v)) v = 0;
  m[3] = m[7] = m[11] = 0, m[15] = 1;  // glTF takes affine ones only (files round 1 to 0.9999999)
  std::vector<int>& list = s->ofFrame[frame];
  for (int j : list)
    if (std::memcmp(s->joints[size_t(j)].inverseBind, m, sizeof m) == 0) return j;
  int node;
  if (list.empty() && frame >= 0)
    node = int(frame);
  else
    node = AddNode(b, name + "_joint" + std::to_string(list.size() + 1), frame);
  Joint joint{node, {}};
  std::memcpy(joint.inverseBind, m, sizeof m);
  s->joints.push_back(joint);
  list.push_back(int(s->joints.size()) - 1);
  return list.back();
}

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// JOINTS_0 and WEIGHTS_0 (each vertex's four largest weights, summing to 1)
// and the skin; a vertex no weight names follows the mesh's frame.
bool AddSkin(GltfBuild* b, const XSceneMesh& m, std::vector<tinygltf::Primitive>* all, MeshCounts* counts,
             int* skinIndex, std::string* reason) {
  SkinBuild s;
  const std::string name = m.name.empty() ? "mesh" : m.name;
  const XPositionVertices split(m);
  std::vector<std::vector<std::pair<int, float>>> influences(m.vertexCount);
  for (const XSkinWeights& w : m.skins) {
    const int joint = w.frame >= 0 ? JointOf(b, &s, w.frame, w.offset, name) : JointOf(b, &s, m.frame, kIdentity, name);
    for (size_t i = 0; i < w.vertices.size() && i < w.weights.size(); ++i) {
      const uint32_t p = w.vertices[i];
      if (p >= split.Positions()) continue;  // a position no vertex has
      if (!(w.weights[i] > 0) || !std::isfinite(w.weights[i])) {
        ++counts->weightsDropped;
        continue;
      }
      for (uint32_t k = split.first[p]; k < split.first[p + 1]; ++k) {
        auto& list = influences[split.vertices[k]];
        auto same = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == joint; });
        if (same != list.end())
          same->second += w.weights[i];
        else
          list.push_back({joint, w.weights[i]});
      }
    }
  }
  const int own = JointOf(b, &s, m.frame, kIdentity, name);
  if (s.joints.size() > 65536) {  // JOINTS_0 holds 16 bits at most
    *reason = "mesh '" + m.name + "' has more than 65536 bones";
    return false;
  }
  std::vector<uint16_t> joints(size_t(m.vertexCount) * 4, 0);
  std::vector<float> weights(size_t(m.vertexCount) * 4, 0.0f);
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    auto& list = influences[v];
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
    if (list.size() > 4) ++counts->manyInfluences, list.resize(4);
    float sum = 0;
    for (const auto& e : list) sum += e.second;
    if (!(sum > 0) || !std::isfinite(sum)) list.assign(1, {own, 1.0f}), sum = 1.0f;
    float rest = 1.0f;
    for (size_t k = 0; k < list.size(); ++k) {
      joints[v * 4 + k] = uint16_t(list[k].first);
      weights[v * 4 + k] = k + 1 == list.size() ? rest : list[k].second / sum;
      rest -= weights[v * 4 + k];
    }
    if (weights[v * 4 + list.size() - 1] < 0) weights[v * 4 + list.size() - 1] = 0;
  }
  int jointsAccessor;
  if (s.joints.size() <= 256) {
    std::vector<uint8_t> small(joints.begin(), joints.end());
    jointsAccessor = b->AddAccessor(small.data(), m.vertexCount, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                    TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  } else {
    jointsAccessor = b->AddAccessor(joints.data(), m.vertexCount, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                    TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  }
  const int weightsAccessor = b->AddAccessor(weights.data(), m.vertexCount, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                             TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  for (tinygltf::Primitive& p : *all) {
    p.attributes["JOINTS_0"] = jointsAccessor;
    p.attributes["WEIGHTS_0"] = weightsAccessor;
  }
  std::vector<float> inverse;
  tinygltf::Skin skin;
  skin.name = GltfName(name);
  for (const Joint& j : s.joints) {
    skin.joints.push_back(j.node);
    for (double v : j.inverseBind) inverse.push_back(float(v));
  }
  skin.inverseBindMatrices =
      b->AddAccessor(inverse.data(), s.joints.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4);
  b->model.skins.push_back(skin);
  *skinIndex = int(b->model.skins.size()) - 1;
  return true;
}

// --- Meshes ---

// The indices of one material's triangles, local to the mesh, winding reversed.
int AddIndices(GltfBuild* b, const XSceneMesh& m, const std::vector<uint32_t>& triangles, size_t begin, size_t end) {
  const XMesh& mesh = b->scene.mesh;
  std::vector<uint32_t> local;
  local.reserve((end - begin) * 3);
  for (size_t i = begin; i < end; ++i) {
    const uint32_t* t = &mesh.indices[3 * size_t(triangles[i])];
    local.push_back(t[0] - m.firstVertex), local.push_back(t[2] - m.firstVertex), local.push_back(t[1] - m.firstVertex);
  }
  // 65535 is a strip's restart index in 16 bits, so it may not be a vertex's.
  if (m.vertexCount <= 65535) {
    std::vector<uint16_t> small(local.begin(), local.end());
    return b->AddAccessor(small.data(), small.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                          TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  }
  return b->AddAccessor(local.data(), local.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                        TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
}

std::map<std::string, int> AddAttributes(GltfBuild* b, const Attributes& a, size_t n) {
  std::map<std::string, int> out;
  std::vector<double> lo, hi;
  Bounds(a.positions, &lo, &hi);
  out["POSITION"] = b->AddAccessor(a.positions.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                   TINYGLTF_TARGET_ARRAY_BUFFER, false, &lo, &hi);
  if (!a.normals.empty())
    out["NORMAL"] = b->AddAccessor(a.normals.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                   TINYGLTF_TARGET_ARRAY_BUFFER);
  if (!a.texcoords.empty())
    out["TEXCOORD_0"] = b->AddAccessor(a.texcoords.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2,
                                       TINYGLTF_TARGET_ARRAY_BUFFER);
  if (!a.colours.empty())
    out["COLOR_0"] = b->AddAccessor(a.colours.data(), n, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
                                    TINYGLTF_TARGET_ARRAY_BUFFER, true);
  return out;
}

// The node that shows a mesh: its frame's, or one of its own beneath it
// (or at the top) when the frame shows another already or the mesh is skinned.
void PlaceMesh(GltfBuild* b, const XSceneMesh& m, int meshIndex, int skin) {
  const std::string name = m.name.empty() ? "mesh" : m.name;
  int node;
  if (skin >= 0) {
    node = AddNode(b, name, -1);  // a skinned mesh's node is a root: glTF ignores its parents
    b->model.nodes[size_t(node)].skin = skin;
  } else if (m.frame >= 0 && b->model.nodes[size_t(m.frame)].mesh < 0) {
    node = m.frame;
  } else {
    node = AddNode(b, name, m.frame);
  }
  b->model.nodes[size_t(node)].mesh = meshIndex;
}

int RootOf(const std::vector<int>& parent, int node) {
  while (parent[size_t(node)] >= 0) node = parent[size_t(node)];
  return node;
}

// glTF asks the joints of a skin to share a root. Where a skin's joints lie
// in trees of their own (frames at the top of the file, the node of a
// top-level mesh), the trees go under one new root, which does not move.
void JoinSkeletonRoots(GltfBuild* b) {
  std::vector<int> parent(b->model.nodes.size(), -1);
  for (size_t n = 0; n < b->model.nodes.size(); ++n)
    for (int c : b->model.nodes[n].children) parent[size_t(c)] = int(n);
  bool split = false;
  for (const tinygltf::Skin& skin : b->model.skins)
    for (int j : skin.joints) split = split || RootOf(parent, j) != RootOf(parent, skin.joints[0]);
  if (!split) return;
  tinygltf::Node root;
  root.name = "root";
  std::vector<int>& top = b->model.scenes[0].nodes;
  std::vector<int> kept;
  for (int n : top) (b->model.nodes[size_t(n)].skin >= 0 ? kept : root.children).push_back(n);
  b->model.nodes.push_back(root);
  kept.push_back(int(b->model.nodes.size()) - 1);
  top = kept;
}

}  // namespace

bool AddMeshes(GltfBuild* b, std::string* reason) {
  const XMesh& mesh = b->scene.mesh;
  MeshCounts counts;
  const std::vector<std::vector<uint32_t>> ofMeshes = TrianglesOfMeshes(b->scene);
  for (size_t i = 0; i < b->scene.meshes.size(); ++i) {
    const XSceneMesh& m = b->scene.meshes[i];
    const std::vector<uint32_t>& triangles = ofMeshes[i];
    std::vector<uint32_t> materialOf;
    for (uint32_t t : triangles) materialOf.push_back(mesh.attributes[t]);
    Attributes a;
    VertexData(b->scene, m, triangles, &a, &counts);
    const std::map<std::string, int> attributes = AddAttributes(b, a, m.vertexCount);
    tinygltf::Mesh out;
    out.name = GltfName(m.name);
    for (size_t begin = 0; begin < triangles.size();) {
      size_t end = begin;
      while (end < triangles.size() && materialOf[end] == materialOf[begin]) ++end;
      tinygltf::Primitive p;
      p.attributes = attributes;
      p.indices = AddIndices(b, m, triangles, begin, end);
      p.material = int(materialOf[begin]);
      p.mode = TINYGLTF_MODE_TRIANGLES;
      out.primitives.push_back(p);
      begin = end;
    }
    if (out.primitives.empty()) {  // vertices without faces stay, as points
      tinygltf::Primitive p;
      p.attributes = attributes;
      p.mode = TINYGLTF_MODE_POINTS;
      out.primitives.push_back(p);
    }
    int skin = -1;
    if (!m.skins.empty() && !AddSkin(b, m, &out.primitives, &counts, &skin, reason)) return false;
    b->model.meshes.push_back(out);
    PlaceMesh(b, m, int(b->model.meshes.size()) - 1, skin);
  }
  JoinSkeletonRoots(b);
  if (counts.badNumbers)
    b->Warn(std::to_string(counts.badNumbers) + " vertex numbers that are not finite written as 0");
  if (counts.normalsReplaced)
    b->Warn(std::to_string(counts.normalsReplaced) + " zero or missing normals replaced by their face's");
  if (counts.weightsDropped)
    b->Warn(std::to_string(counts.weightsDropped) + " skin weights that are not positive numbers dropped");
  if (counts.manyInfluences)
    b->Warn(std::to_string(counts.manyInfluences) +
            " vertices have more than four bones: their four largest weights kept");
  return true;
}
