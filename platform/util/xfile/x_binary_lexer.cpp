// The binary encoding: 16-bit little-endian token codes, some followed by a
// payload (names and strings with a 32-bit length, integers, GUIDs, and
// integer and float lists with a 32-bit count).
#include "platform/util/xfile/x_binary_codes.h"
#include "platform/util/xfile/x_lexer.h"

namespace {

using namespace xbin;

// Punctuation (12-20) and the type keywords of template declarations (40-52).
bool IsPlainToken(uint16_t code) { return (code >= 12 && code <= 20) || (code >= 40 && code <= 52); }

}  // namespace

bool XBinaryLexer::Fail(size_t at, const std::string& what, std::string* reason) const {
  *reason = Where(at) + ": " + what;
  return false;
}

bool XBinaryLexer::ReadU32(uint32_t* out) {
  if (size_ - pos_ < 4) return false;
  const uint8_t* p = data_ + pos_;
  *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  pos_ += 4;
  return true;
}

bool XBinaryLexer::Next(XToken* t, std::string* reason) {
  *t = XToken{};
  t->pos = pos_;
  if (pos_ >= size_) return true;  // kEnd
  if (size_ - pos_ < 2) return Fail(pos_, "data ends inside a token", reason);
  const uint16_t code = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
  pos_ += 2;
  switch (code) {
    case kName:
    case kString: return ReadText(code == kName, t, reason);
    case kInteger:
    case kIntegerList:
    case kFloatList: return ReadList(code, t, reason);
    case kGuid:
      if (size_ - pos_ < 16) return Fail(t->pos, "GUID runs past the end of the data", reason);
      t->kind = XTok::kGuid;
      pos_ += 16;
      return true;
    case kOBrace: t->kind = XTok::kOBrace; return true;
    case kCBrace: t->kind = XTok::kCBrace; return true;
    case kTemplate: t->kind = XTok::kTemplate; return true;
    default:
      if (!IsPlainToken(code)) return Fail(t->pos, "unknown token " + std::to_string(code), reason);
      t->kind = XTok::kOther;
      return true;
  }
}

void XBinaryLexer::SkipData() {
  while (size_ - pos_ >= 2) {
    const uint16_t code = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    size_t bytes = 2;
    if (code == kInteger) {
      bytes += 4;
    } else if (code == kIntegerList || code == kFloatList) {
      if (size_ - pos_ < 6) return;
      const uint32_t n = uint32_t(data_[pos_ + 2]) | uint32_t(data_[pos_ + 3]) << 8 | uint32_t(data_[pos_ + 4]) << 16 |
                         uint32_t(data_[pos_ + 5]) << 24;
      bytes += 4 + uint64_t(n) * (code == kFloatList ? floatBytes_ : 4);
    } else if (!IsPlainToken(code)) {
      return;
    }
    if (bytes > size_ - pos_) return;  // Next() gives the reason
    pos_ += bytes;
  }
}

// After the code of a name or string: its length and bytes.
bool XBinaryLexer::ReadText(bool name, XToken* t, std::string* reason) {
  uint32_t n = 0;
  if (!ReadU32(&n) || n > size_ - pos_) return Fail(t->pos, "name or string runs past the end of the data", reason);
  t->kind = name ? XTok::kWord : XTok::kString;
  t->text = std::string_view(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  if (!name && size_ - pos_ >= 2) {  // the terminator that writers put after a string
    const uint16_t next = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    if (next == kSemicolon || next == kComma) pos_ += 2;
  }
  return true;
}

// After the code of an integer or a list: the elements, counted against the bytes left.
bool XBinaryLexer::ReadList(uint16_t code, XToken* t, std::string* reason) {
  const uint8_t bytes = code == kFloatList ? floatBytes_ : 4;
  uint32_t n = 1;
  if (code != kInteger && !ReadU32(&n)) return Fail(t->pos, "list count runs past the end of the data", reason);
  if (n > (size_ - pos_) / bytes)
    return Fail(t->pos, "list of " + std::to_string(n) + " values runs past the end of the data", reason);
  t->kind = XTok::kList;
  t->list = data_ + pos_;
  t->listPos = pos_;
  t->count = n;
  t->elemBytes = bytes;
  t->elemFloat = code == kFloatList;
  pos_ += size_t(n) * bytes;
  return true;
}

std::string XBinaryLexer::Where(size_t pos) const {
  return (inflated_ ? "inflated byte " : "byte ") + std::to_string(base_ + pos);
}
