#include "platform/util/xfile/x_inflate.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kBlockHeader = 4;  // inflated size, compressed size
constexpr size_t kWindow = 32768;

uint32_t ReadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | ReadU16(p + 2) << 16; }

std::string At(size_t offset, const std::string& what) { return "byte " + std::to_string(offset) + ": " + what; }

// Owns one raw-inflate stream for all blocks.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&z_, -15) == Z_OK; }
  ~Inflater() { if (ok_) inflateEnd(&z_); }
  bool ok() const { return ok_; }

  // Inflates `in` into exactly `outSize` bytes at `out`, with the `dictSize`
  // bytes before `out` as history.
  const char* Block(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t dictSize) {
    if (inflateReset(&z_) != Z_OK) return "inflate reset failed";
    if (dictSize > 0 && inflateSetDictionary(&z_, out - dictSize, uInt(dictSize)) != Z_OK)
      return "inflate dictionary refused";
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = uInt(inSize);
    z_.next_out = out;
    z_.avail_out = uInt(outSize);
    const int rc = inflate(&z_, Z_FINISH);
    if (rc == Z_STREAM_END) return z_.avail_out == 0 ? nullptr : "block inflates to fewer bytes than its header says";
    if (rc == Z_DATA_ERROR) return "bad deflate data";
    if (z_.avail_out == 0) return nullptr;  // full output; a missing end marker is harmless
    return "deflate data cut short";
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

bool InflateXPayload(const uint8_t* data, size_t size, size_t fileOffset, std::vector<uint8_t>* out,
                     std::string* reason) {
  if (size < 4) {
    *reason = At(fileOffset + size, "file ends before the compressed size");
    return false;
  }
  const uint32_t total = ReadU32(data);
  // Each block costs at least 8 bytes (header, "CK", an empty deflate block) and yields at most 64 KB.
  const uint64_t producible = (uint64_t(size - 4) / 8 + 1) * 0xFFFF;
  if (total < 16 || total > kXMaxInflatedSize || total > producible) {
    *reason = At(fileOffset, "bad inflated size " + std::to_string(total));
    return false;
  }
  Inflater inflater;
  if (!inflater.ok()) {
    *reason = At(fileOffset, "cannot start inflating");
    return false;
  }
  // Grown block by block: the announced total is only a claim until the blocks deliver it.
  out->clear();
  out->reserve(std::min<size_t>(total, size_t(4) << 20));
  size_t produced = 0, pos = 4;
  while (pos < size) {
    const size_t at = fileOffset + pos;
    if (size - pos < kBlockHeader + 2) {
      *reason = At(at, "file ends inside a compressed block header");
      return false;
    }
    const uint32_t inflated = ReadU16(data + pos), packed = ReadU16(data + pos + 2);
    pos += kBlockHeader;
    if (packed < 2 || packed > size - pos) {
      *reason = At(at, "compressed block of " + std::to_string(packed) + " bytes runs past the end of the file");
      return false;
    }
    if (data[pos] != 'C' || data[pos + 1] != 'K') {
      *reason = At(fileOffset + pos, "compressed block lacks its \"CK\" signature");
      return false;
    }
    if (inflated > total - produced) {
      *reason = At(at, "blocks inflate to more than the " + std::to_string(total) + " bytes announced");
      return false;
    }
    const size_t dict = std::min(produced, kWindow);
    out->resize(produced + inflated);
    if (const char* error = inflater.Block(data + pos + 2, packed - 2, out->data() + produced, inflated, dict)) {
      *reason = At(at, error);
      return false;
    }
    produced += inflated;
    pos += packed;
  }
  // Writers count the 16-byte header in the total; accept a total without it too.
  if (produced != total - 16 && produced != total) {
    *reason = At(fileOffset + size, "compressed data ends after " + std::to_string(produced) + " of " +
                                        std::to_string(total - 16) + " bytes");
    return false;
  }
  return true;
}
