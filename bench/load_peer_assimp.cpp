#include <assimp/cimport.h>
#include <assimp/scene.h>

#include "bench/load_bench.h"

const char* PeerName() { return "assimp"; }

// No post-processing: the files are triangles already, and each step would
// be work our reader does not do.
bool PeerLoad(const std::string& file, PeerCounts* out, std::string* reason) {
  const aiScene* scene = aiImportFileFromMemory(file.data(), unsigned(file.size()), 0, "x");
  if (!scene) {
    *reason = aiGetErrorString();
    return false;
  }
  *out = PeerCounts{};
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    out->vertices += scene->mMeshes[i]->mNumVertices;
    out->triangles += scene->mMeshes[i]->mNumFaces;
  }
  aiReleaseImport(scene);
  return true;
}
