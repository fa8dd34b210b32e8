// One pose of the model in the binary .x encodings: "xof 0303bin 0032", and
// the compressed forms (tzip, bzip) of any plain .x file.
//
//   std::string bin = FormatXFileBinary(model, 2);     // the same objects as FormatXFile
//   std::string bzip = CompressXFile(bin, 32768);      // blocks of 32 KB of input
//
// The binary file holds the objects of the text one: each count and face
// list as an integer list, each run of coordinates as one float list.
#pragma once

#include <cstddef>
#include <string>

#include "keyframe_mesh/model/keyframe_model.h"

std::string FormatXFileBinary(const KeyframeModel& model, int pose);

// A plain "txt " or "bin " file in its tzip or bzip form: blocks of
// `blockSize` (at most 65535) input bytes, each deflated against the last
// 32 KB of input before it, as writers do (so blocks refer back into earlier
// ones). Empty when zlib fails.
std::string CompressXFile(const std::string& plainFile, size_t blockSize);
