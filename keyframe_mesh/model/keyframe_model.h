// The keyframe model as the generator holds it: one triangle list and one
// material per face, shared by every pose, and one vertex array per pose.
//
//   KeyframeModel model = BuildRobotModel(3000);      // robot_model.h
//   std::vector<std::string> problems = CheckModel(model);  // model_check.h
//   std::string text = FormatXFile(model, 1);         // xfile_format.h
//
// Faces are clockwise seen from outside (left-handed), normals are unit
// length, texture coordinates have their origin at the image's top-left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "keyframe_mesh/model/model_math.h"

struct ModelVertex {
  Vec3 position;
  Vec3 normal;
  float u = 0, v = 0;
};

struct ModelColour {
  float r = 0, g = 0, b = 0;
};

struct ModelMaterial {
  std::string name;     // a valid .x identifier
  ModelColour diffuse;  // the face colour; alpha is always 1
  float power = 0;
  ModelColour specular;
  ModelColour emissive;
  std::string texture;  // relative to the model's folder; empty for a plain colour
};

constexpr int kPoseCount = 4;

struct KeyframeModel {
  std::vector<ModelMaterial> materials;
  std::vector<uint32_t> indices;        // three per face
  std::vector<uint32_t> faceMaterials;  // one per face, an index into `materials`
  std::array<std::vector<ModelVertex>, kPoseCount> poses;

  size_t FaceCount() const { return faceMaterials.size(); }
  size_t VertexCount() const { return poses[0].size(); }
};
