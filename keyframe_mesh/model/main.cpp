// make_keyframe_model: writes the keyframe_mesh robot (four poses and its
// texture) into a folder, after checking it; see generator_options.h.
#include <cstdio>

#include "keyframe_mesh/model/generator_options.h"
#include "keyframe_mesh/model/model_check.h"
#include "keyframe_mesh/model/model_files.h"
#include "keyframe_mesh/model/robot_texture.h"

// Parses the options, builds the model, checks it, paints the texture and writes the files,
// stopping at the first step that fails. The check comes before any writing, so a model with
// problems leaves the output folder untouched. The exit code is 2 for a bad command line, 1 for a
// failed check or write, and 0 on success.
int main(int argc, char** argv) {
  GeneratorOptions options;
  std::string error;
  if (!ParseGeneratorOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "make_keyframe_model: %s\n%s\n", error.c_str(), GeneratorUsage());
    return 2;
  }
  const KeyframeModel model = BuildRobotModel(options.vertices);
  const std::vector<std::string> problems = CheckModel(model);
  for (const std::string& problem : problems) std::fprintf(stderr, "make_keyframe_model: %s\n", problem.c_str());
  if (!problems.empty()) return 1;
  const RgbImage texture = PaintRobotTexture();
  if (!WriteModelFiles(model, texture, options.outputFolder, &error)) {
    std::fprintf(stderr, "make_keyframe_model: %s\n", error.c_str());
    return 1;
  }
  std::printf("make_keyframe_model: %zu vertices, %zu faces, 4 poses in %s\n", model.VertexCount(), model.FaceCount(),
              options.outputFolder.c_str());
  return 0;
}
