/*
 * Generates the benchmark's .x files in memory and keeps the four encodings of one model size at a
 * time. The compressed forms are made from the plain ones, so those come first.
 */
#include "bench/load_files.h"

#include <array>

#include "keyframe_mesh/model/robot_model.h"
#include "keyframe_mesh/model/xfile_binary.h"
#include "keyframe_mesh/model/xfile_format.h"

const char* LoadFormName(LoadForm form) {
  switch (form) {
    case LoadForm::kText: return "txt";
    case LoadForm::kBinary: return "bin";
    case LoadForm::kTextZip: return "tzip";
    case LoadForm::kBinaryZip: return "bzip";
  }
  return "?";
}

const std::string& LoadFile(uint32_t vertices, LoadForm form) {
  static uint32_t made = 0;
  // Indexed by LoadForm's value, so the order must follow the enum. A size change empties these
  // strings, ending use of references returned earlier.
  static std::array<std::string, 4> files;
  if (made != vertices) {
    files = {};
    const KeyframeModel model = BuildRobotModel(vertices);
    files[0] = FormatXFile(model, 0);
    files[1] = FormatXFileBinary(model, 0);
    files[2] = CompressXFile(files[0], 32768);
    files[3] = CompressXFile(files[1], 32768);
    made = vertices;
  }
  return files[size_t(form)];
}

size_t PlainSize(uint32_t vertices, LoadForm form) {
  const bool text = form == LoadForm::kText || form == LoadForm::kTextZip;
  return LoadFile(vertices, text ? LoadForm::kText : LoadForm::kBinary).size();
}
