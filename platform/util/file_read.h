// The one reader of input files (meshes, poses, images): the whole file into
// memory, for parsers that work on bytes.
//
//   std::vector<uint8_t> bytes;
//   std::string why;
//   if (ReadWholeFile(path, &bytes, &why) != FileRead::kOk) report(path + ": " + why);
//
// Only regular files are read: the kind is checked before opening ("is a
// directory", "not a regular file"), and the file is opened non-blocking,
// so a FIFO or a device cannot hang the caller. Other reasons are the
// system's own (strerror). Files are read to their end whatever size they
// claim (files under /proc claim none), and refused beyond kMaxInputFileBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxInputFileBytes = size_t(256) << 20;

enum class FileRead {
  kOk,
  kMissing,  // no such file (or a path component is not a directory)
  kRefused,  // exists but cannot be read: `reason` says why
};

FileRead ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* reason);
