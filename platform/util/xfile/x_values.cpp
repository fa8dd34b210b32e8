#include "platform/util/xfile/x_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Built by appending: GCC 12 warns falsely about "'" + std::string.
std::string Quoted(std::string_view text) {
  std::string s(1, '\'');
  s.append(XPrintable(text, 24));
  s.push_back('\'');
  return s;
}

std::string Describe(const XToken& t) {
  switch (t.kind) {
    case XTok::kEnd: return "the end of the data";
    case XTok::kOBrace: return "'{'";
    case XTok::kCBrace: return "'}'";
    case XTok::kString: return "a string";
    case XTok::kList: return "a list";
    default: return Quoted(t.text);
  }
}

std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

bool ParseNumber(std::string_view text, double* out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

XValueReader::XValueReader(XLexer& lexer, const XNode& node, std::string* reason)
    : lex_(lexer), node_(node), reason_(reason), lastPos_(node.dataPos) {
  lex_.Seek(node.dataPos);
}

bool XValueReader::Fail(const std::string& what) {
  *reason_ = lex_.Where(lastPos_) + ": " + node_.type + ": " + what;
  return false;
}

bool XValueReader::NextListElement(double* out) {
  const size_t offset = size_t(token_.count - pending_) * token_.elemBytes;
  const uint8_t* p = token_.list + offset;
  lastPos_ = token_.listPos + offset;
  --pending_;
  if (!token_.elemFloat) {
    *out = double(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  } else if (token_.elemBytes == 8) {
    std::memcpy(out, p, 8);
  } else {
    float f;
    std::memcpy(&f, p, 4);
    *out = f;
  }
  return true;
}

bool XValueReader::Number(double* out) {
  if (pending_ > 0) return NextListElement(out);
  XToken t;
  for (;;) {
    if (!lex_.Next(&t, reason_)) return false;
    lastPos_ = t.pos;
    if (t.kind == XTok::kOther || t.kind == XTok::kGuid) continue;  // separators; the object's own GUID
    if (t.kind == XTok::kList && t.count == 0) continue;
    break;
  }
  if (t.kind == XTok::kList) {
    token_ = t;
    pending_ = t.count;
    return NextListElement(out);
  }
  if (t.kind != XTok::kNumber) return Fail("expected a number, found " + Describe(t));
  if (!ParseNumber(t.text, out)) return Fail("bad number " + Quoted(t.text));
  return true;
}

bool XValueReader::Numbers(double* out, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!Number(out + i)) return false;
  return true;
}

size_t XValueReader::ValuesLeftBound() const {
  // A value takes at least one byte of what is left before the closing brace.
  const size_t pos = lex_.Pos();
  return pending_ + (node_.endPos > pos ? node_.endPos - pos : 0);
}

bool XValueReader::Count(uint32_t* out, size_t valuesEach, const char* what) {
  double v;
  if (!Number(&v)) return false;
  if (!(v >= 0 && v <= 4294967295.0) || v != std::floor(v))
    return Fail(std::string("bad ") + what + " count " + Shortest(v));
  *out = uint32_t(v);
  if (double(*out) * double(valuesEach) > double(ValuesLeftBound()))
    return Fail(std::to_string(*out) + " " + what + " is more than the data holds");
  return true;
}

bool XValueReader::Index(uint32_t* out, uint32_t limit, const std::string& what, const char* unit) {
  double v;
  if (!Number(&v)) return false;
  if (!(v >= 0 && v < double(limit)) || v != std::floor(v))
    return Fail(what + " " + Shortest(v) + " out of range (" + std::to_string(limit) + " " + unit + ")");
  *out = uint32_t(v);
  return true;
}

bool XValueReader::String(std::string* out) {
  XToken t;
  do {
    if (!lex_.Next(&t, reason_)) return false;
    lastPos_ = t.pos;
  } while (t.kind == XTok::kOther || t.kind == XTok::kGuid);
  if (t.kind != XTok::kString) return Fail("expected a string, found " + Describe(t));
  out->clear();
  // Text strings escape a backslash by doubling it.
  for (size_t i = 0; i < t.text.size(); ++i) {
    out->push_back(t.text[i]);
    if (lex_.IsText() && t.text[i] == '\\' && i + 1 < t.text.size() && t.text[i + 1] == '\\') ++i;
  }
  return true;
}
