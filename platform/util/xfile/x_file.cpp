/*
 * Measures a file by seeking to its end, checks that length against the limit, then reads the
 * bytes in one call and reports the outcome as a status.
 */
#include "platform/util/xfile/x_file.h"

#include <cstdio>

XFileStatus ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out) {
  out->clear();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return XFileStatus::kNotFound;
  XFileStatus status = XFileStatus::kOk;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    status = XFileStatus::kReadError;
  } else if (size_t(size) > maxBytes) {
    status = XFileStatus::kTooLarge;
  } else {
    // Memory is taken only once the size has passed the limit; an empty file skips the read and
    // gives kOk with no bytes.
    out->resize(size_t(size));
    if (size > 0 && std::fread(out->data(), 1, out->size(), f) != out->size()) status = XFileStatus::kReadError;
  }
  std::fclose(f);
  return status;
}
