// Reads a whole file into memory for the parsers, which work on bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class XFileStatus { kOk, kNotFound, kTooLarge, kReadError };

// Files larger than `maxBytes` are refused unread.
XFileStatus ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>* out);
