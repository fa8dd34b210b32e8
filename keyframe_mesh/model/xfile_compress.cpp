// The MSZIP framing of tzip and bzip files: after the header, the inflated
// size (header included), then per block its inflated and compressed sizes
// and "CK" before the raw deflate data.
#include <zlib.h>

#include <algorithm>

#include "keyframe_mesh/model/xfile_binary.h"

namespace {

void PutU16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char(v >> 8 & 0xFF));
}

// Produces one complete raw deflate stream (the negative window bits drop the zlib header and
// checksum). The dictionary is the input just before this block, so matches can reach back into
// it.
bool Deflate(const char* in, size_t size, const char* dictionary, size_t dictionarySize, std::string* out) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  if (dictionarySize > 0) deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary), uInt(dictionarySize));
  // With deflateBound's worst-case room, a single Z_FINISH call can complete the stream; the
  // resize below trims it to the bytes written.
  out->resize(deflateBound(&z, uLong(size)));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  z.avail_in = uInt(size);
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = uInt(out->size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out->resize(z.total_out);
  deflateEnd(&z);
  return ok;
}

}  // namespace

std::string CompressXFile(const std::string& plainFile, size_t blockSize) {
  constexpr size_t kHeader = 16, kWindow = 32768;
  // The block's inflated size is stored in 16 bits, and a zero block size would never advance the
  // loop.
  if (plainFile.size() < kHeader || blockSize == 0 || blockSize > 0xFFFF) return {};
  std::string out = plainFile.substr(0, kHeader);
  out.replace(8, 4, plainFile.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip");
  const char* body = plainFile.data() + kHeader;
  const size_t size = plainFile.size() - kHeader;
  const uint32_t total = uint32_t(size + kHeader);
  PutU16(&out, total & 0xFFFF);
  PutU16(&out, total >> 16);
  std::string packed;
  for (size_t at = 0; at < size; at += blockSize) {
    // The last block may be short. With 10000-byte blocks, the one at 40000 gets the dictionary
    // from 7232 to 40000.
    const size_t n = std::min(blockSize, size - at), from = at > kWindow ? at - kWindow : 0;
    if (!Deflate(body + at, n, body + from, at - from, &packed)) return {};
    PutU16(&out, uint32_t(n));
    // The stored size counts the two "CK" bytes as well.
    PutU16(&out, uint32_t(packed.size() + 2));
    out += "CK";
    out += packed;
  }
  return out;
}
