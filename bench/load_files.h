// The files the loading benchmark reads: the keyframe model's first pose at
// a given size, generated in memory in each encoding.
#pragma once

#include <cstdint>
#include <string>

enum class LoadForm { kText, kBinary, kTextZip, kBinaryZip };

const char* LoadFormName(LoadForm form);  // "txt", "bin", "tzip", "bzip"

// The file of about `vertices` vertices in `form`. Generated on first use;
// asking for another size drops the files of the last one.
const std::string& LoadFile(uint32_t vertices, LoadForm form);

// The bytes the reader parses: the file, or for a compressed form the plain
// file it inflates to.
size_t PlainSize(uint32_t vertices, LoadForm form);
