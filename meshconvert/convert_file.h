// One .x file converted to a glTF file on disk: read, converted (gltf_writer.h)
// and written without leaving anything half-written.
//
//   std::vector<std::string> warnings;
//   std::string reason;
//   if (!ConvertXFile("ninja.x", "out/ninja.glb", 0, &warnings, &reason)) Report(reason);
//
// The output's extension chooses the form: ".glb" (one file, textures
// inside) or ".gltf" (with OUT.bin and OUT_N.png / OUT_N.jpg beside it).
// Every file is written under a temporary name in its folder and renamed
// once all are written; on a failure none is left. The reader's refusal is
// the reason as the reader gives it. What the conversion needs is charged
// to a memory budget of `memoryLimit` bytes (0: MemoryBudget::LimitFor the
// input's size, as the reader's), checked before the output grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True for a name ending in .glb or .gltf (any case).
bool IsGltfName(const std::string& path);

bool ConvertXFile(const std::string& in, const std::string& out, uint64_t memoryLimit,
                  std::vector<std::string>* warnings, std::string* reason);
