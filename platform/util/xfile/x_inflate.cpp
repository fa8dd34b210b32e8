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
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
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

// Inflates the block at `*pos` onto the end of `out`. Empty on success,
// else the reason (with its offset in the file).
std::string NextBlock(const uint8_t* data, size_t size, size_t fileOffset, uint32_t total, Inflater& inflater,
                      MemoryBudget& budget, size_t* pos, std::vector<uint8_t>* out) {
  const size_t at = fileOffset + *pos;
  if (size - *pos < kBlockHeader + 2) return At(at, "file ends inside a compressed block header");
  const uint32_t inflated = ReadU16(data + *pos), packed = ReadU16(data + *pos + 2);
  const uint8_t* body = data + *pos + kBlockHeader;
  if (packed < 2) return At(at, "compressed block of " + std::to_string(packed) + " bytes is too short");
  if (packed > size - *pos - kBlockHeader)
    return At(at, "compressed block of " + std::to_string(packed) + " bytes runs past the end of the file");
  if (body[0] != 'C' || body[1] != 'K') return At(at + kBlockHeader, "compressed block lacks its \"CK\" signature");
  const size_t produced = out->size();
  if (inflated > total - produced)
    return At(at, "blocks inflate to more than the " + std::to_string(total) + " bytes announced");
  if (!budget.Grow(out, inflated)) return At(at, "inflating: " + budget.Refusal());
  out->resize(produced + inflated);
  if (const char* error =
          inflater.Block(body + 2, packed - 2, out->data() + produced, inflated, std::min(produced, kWindow)))
    return At(at, error);
  *pos += kBlockHeader + packed;
  return {};
}

}  // namespace

bool InflateXPayload(const uint8_t* data, size_t size, size_t fileOffset, MemoryBudget& budget,
                     std::vector<uint8_t>* out, std::string* reason) {
  reason->clear();
  if (size < 4) {
    *reason = At(fileOffset + size, "file ends before the compressed size");
    return false;
  }
  const uint32_t total = ReadU32(data);
  // Each block costs at least 8 bytes (header, "CK", an empty deflate block) and yields at most 64 KB.
  const uint64_t producible = (uint64_t(size - 4) / 8 + 1) * 0xFFFF;
  Inflater inflater;
  if (total < 16 || total > producible)
    *reason = At(fileOffset, "bad inflated size " + std::to_string(total));
  else if (total > budget.Limit() - budget.Used())
    *reason = At(fileOffset, "inflated size " + std::to_string(total) + ": " + budget.Refusal());
  else if (!inflater.ok())
    *reason = At(fileOffset, "cannot start inflating");
  if (!reason->empty()) return false;
  // The announced total is only a claim until the blocks deliver it: room is
  // made up front only for what deflate could deliver from these bytes (at
  // most 1032 to 1), and beyond that grown block by block.
  out->clear();
  budget.Reserve(out, std::min<uint64_t>(total, uint64_t(size) * 1032 + 0xFFFF));
  for (size_t pos = 4; pos < size;) {
    *reason = NextBlock(data, size, fileOffset, total, inflater, budget, &pos, out);
    if (!reason->empty()) return false;
  }
  // Writers count the 16-byte header in the total; accept a total without it too.
  if (out->size() != total - 16 && out->size() != total) {
    *reason = At(fileOffset + size, "compressed data ends after " + std::to_string(out->size()) + " of " +
                                        std::to_string(total - 16) + " bytes");
    return false;
  }
  return true;
}
