/*
 * Turns the bytes after an object's opening brace into numbers, counts, indices and strings, and
 * words the reason when one cannot be read. Binary data arrives as whole lists: `token_` keeps the
 * current one and `pending_` how many of its elements are unread, so a read drains that list
 * before asking the lexer for more. Text has no such lists; its position is the lexer's own, moved
 * by the fast scans here and by the token path alike. Successful reads leave `lastPos_` at the
 * value, which is where a later Fail points.
 */
#include "platform/util/xfile/x_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/util/xfile/x_text_scan.h"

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
  // Seventeen significant digits tell any two doubles apart: 2.5 prints as 2.5, 0.1 as
  // 0.10000000000000001. The longest result has 24 characters, so the buffer holds it.
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

bool ParseNumber(std::string_view text, double* out) {
  // from_chars refuses a leading plus, so one is dropped here: "+5" reads as 5, "++5" still fails.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The whole word has to be used up, or "1.5abc" would pass as 1.5.
  return ec == std::errc() && end == text.data() + text.size();
#else
  // The browser's C++ library has no floating-point from_chars. strtod reads
  // the same decimal numbers (in the C locale, which the programs never
  // leave) once what from_chars refuses is refused first: white space or a
  // sign after the optional '-', and hexadecimal.
  const char first = text.empty() ? '\0' : text[0] == '-' && text.size() > 1 ? text[1] : text[0];
  // The length limit leaves room for the terminator in `copy`: at most 63 characters.
  if (text.empty() || text.size() >= 64 || first == '+' || first == '-' || std::isspace(uint8_t(first)) ||
      text.find_first_of("xX") != std::string_view::npos)
    return false;
  char copy[64];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy, &end);
  // ERANGE alone is not a failure: strtod also sets it on underflow, where the tiny or zero result
  // is kept. Overflow to infinity is refused.
  if (end != copy + text.size() || (errno == ERANGE && std::isinf(v))) return false;
  *out = v;
  return true;
#endif
}

uint32_t LittleU32(const uint8_t* p) {
  // Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
  // 513.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string XValueName::Words() const { return std::string(what) + " " + std::to_string(number) + " " + member; }

// The lexer, node and reason string are held by reference or pointer and must outlive the reader.
// `lastPos_` starts at the data, so a Fail before the first value still has a place to name.
XValueReader::XValueReader(XLexer& lexer, const XNode& node, std::string* reason)
    : lex_(lexer), text_(dynamic_cast<XTextLexer*>(&lexer)), node_(node), reason_(reason), lastPos_(node.dataPos) {
  lex_.Seek(node.dataPos);
}

bool XValueReader::Fail(const std::string& what) {
  *reason_ = lex_.Where(lastPos_) + ": " + node_.type + ": " + what;
  return false;
}

bool XValueReader::NextListElement(double* out) {
  // Needs `pending_` above zero. With 10 elements of 4 bytes and 4 unread, 6 are done and the next
  // starts at byte 24.
  const size_t offset = size_t(token_.count - pending_) * token_.elemBytes;
  const uint8_t* p = token_.list + offset;
  lastPos_ = token_.listPos + offset;
  --pending_;
  if (!token_.elemFloat) {
    *out = double(LittleU32(p));
  } else if (token_.elemBytes == 8) {
    std::memcpy(out, p, 8);
  } else {
    float f;
    std::memcpy(&f, p, 4);
    *out = f;
  }
  return true;
}

// A number word of the text, read in place. `done` is false when the next
// token is something else: the lexer's tokens then decide.
bool XValueReader::TextNumber(double* out, bool* done) {
  const uint8_t* d = text_->Data();
  const size_t size = text_->Size();
  const size_t at = xtext::SkipSeparators(d, size, text_->Pos());
  // The separators stay skipped even when no number follows, so TokenNumber then starts at the
  // unexpected token.
  text_->Seek(at);
  *done = at < size && !xtext::IsDelimiter(d[at]) && xtext::StartsNumber(d, size, at);
  if (!*done) return false;
  lastPos_ = at;
  size_t end = at;
  if (xtext::ScanDecimal(d, size, &end, out)) {
    text_->Seek(end);
    return true;
  }
  // Measured afresh from the word's start, so ParseNumber judges the complete word and the message
  // can quote it.
  end = xtext::WordEnd(d, size, at);
  text_->Seek(end);
  const std::string_view word(reinterpret_cast<const char*>(d + at), end - at);
  if (!ParseNumber(word, out)) return Fail("bad number " + Quoted(word));
  return true;
}

// The next value when it is a whole number we can take without a double:
// an element of a binary integer list, or up to nine plain digits in the
// text. False, with nothing read, for anything else (Number() reads it).
bool XValueReader::WholeNumber(uint32_t* out) {
  if (pending_ > 0) {
    // Float elements are left to Number, whose callers check for fractions and range.
    if (token_.elemFloat) return false;
    const size_t offset = size_t(token_.count - pending_) * 4;
    lastPos_ = token_.listPos + offset;
    *out = LittleU32(token_.list + offset);
    --pending_;
    return true;
  }
  if (!text_) return false;
  const uint8_t* d = text_->Data();
  const size_t size = text_->Size();
  const size_t at = xtext::SkipSeparators(d, size, text_->Pos());
  size_t p = at;
  uint32_t v = 0;
  // Nine digits reach at most 999999999, so `v` cannot overflow. A tenth digit stops the loop on a
  // digit, which fails the `ends` test.
  for (; p < size && p - at < 9 && xtext::IsDigit(d[p]); ++p) v = v * 10 + uint32_t(d[p] - '0');
  const bool ends = p == size || xtext::IsDelimiter(d[p]) || (d[p] == '/' && p + 1 < size && d[p + 1] == '/');
  // Must come before the Seek: "12.5" stops at the point, and Number then needs to read it from
  // the start.
  if (p == at || !ends) return false;
  lastPos_ = at;
  text_->Seek(p);
  *out = v;
  return true;
}

bool XValueReader::Number(double* out) {
  if (pending_ > 0) return NextListElement(out);
  if (text_) {
    bool done = false;
    const bool ok = TextNumber(out, &done);
    // A bad number is final here: its reason is already set, and trying the tokens next would read
    // on past it.
    if (done) return ok;
  }
  return TokenNumber(out);
}

bool XValueReader::TokenNumber(double* out) {
  XToken t;
  for (;;) {
    if (!lex_.Next(&t, reason_)) return false;
    lastPos_ = t.pos;
    if (t.kind == XTok::kOther || t.kind == XTok::kGuid) continue;  // separators; the object's own GUID
    // NextListElement needs at least one element, so an empty list is passed over like a
    // separator.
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

bool XValueReader::ListEnded() const {
  // In text this only looks ahead from just after the value; the lexer does not move.
  if (!text_) return pending_ == 0;
  const uint8_t* d = text_->Data();
  for (size_t p = text_->Pos(); p < text_->Size() && xtext::IsDelimiter(d[p]); ++p) {
    if (d[p] == ';') return true;
    if (!xtext::IsSeparatorOrBlank(d[p])) break;
  }
  return false;
}

bool XValueReader::AtEnd() {
  if (pending_ > 0) return false;
  const size_t at = lex_.Pos();
  XToken t;
  // This is only a question, so a lexer error means "not at the end" and its message is dropped;
  // the next real read meets it again.
  std::string ignored;
  bool end = false;
  while (lex_.Next(&t, &ignored)) {
    if (t.kind == XTok::kOther || t.kind == XTok::kGuid || (t.kind == XTok::kList && t.count == 0)) continue;
    end = t.kind == XTok::kCBrace;
    break;
  }
  lex_.Seek(at);
  return end;
}

// Runs of a binary float list are converted in one loop.
bool XValueReader::Numbers(double* out, size_t n) {
  for (size_t i = 0; i < n;) {
    if (pending_ > 0 && token_.elemFloat && token_.elemBytes == 4) {
      // For n = 10 with 6 elements unread, 6 are copied here; Number then loads the next list for
      // the seventh, and the loop returns to bulk copying if that list is 4-byte floats too.
      const size_t take = std::min<size_t>(pending_, n - i);
      const size_t offset = size_t(token_.count - pending_) * 4;
      for (size_t k = 0; k < take; ++k) {
        float f;
        std::memcpy(&f, token_.list + offset + k * 4, 4);
        out[i + k] = f;
      }
      lastPos_ = token_.listPos + offset + (take - 1) * 4;
      pending_ -= uint32_t(take);
      i += take;
      continue;
    }
    if (!Number(out + i)) return false;
    ++i;
  }
  return true;
}

bool XValueReader::Floats(float* out, size_t n) {
  double run[256];
  for (size_t i = 0; i < n; i += 256) {
    // The fixed buffer avoids an allocation whatever `n` is: 600 values go through as 256, 256 and
    // 88.
    const size_t k = std::min<size_t>(256, n - i);
    if (!Numbers(run, k)) return false;
    for (size_t j = 0; j < k; ++j) out[i + j] = float(run[j]);
  }
  return true;
}

size_t XValueReader::ValuesLeftBound() const {
  // A value takes at least one byte of what is left before the closing brace.
  const size_t pos = lex_.Pos();
  // The comparison keeps the unsigned subtraction from wrapping if the lexer already stands beyond
  // the closing brace.
  return pending_ + (node_.endPos > pos ? node_.endPos - pos : 0);
}

bool XValueReader::CountAny(uint32_t* out, size_t valuesEach, const char* what) {
  if (!WholeNumber(out)) {
    double v;
    if (!Number(&v)) return false;
    // Written as a negated range so that NaN fails too, and checked before the cast, which is
    // undefined for values outside uint32_t.
    if (!(v >= 0 && v <= 4294967295.0) || v != std::floor(v))
      return Fail(std::string("bad ") + what + " count " + Shortest(v));
    *out = uint32_t(v);
  }
  // Multiplied in 64 bits: 3000000000 items of 3 values would wrap in 32 and could slip under the
  // bound.
  const uint64_t values = uint64_t(*out) * valuesEach;
  if (values > pending_ && values > ValuesLeftBound())  // the list being read holds them at least
    return Fail(std::to_string(*out) + " " + what + " is more than the data holds");
  return true;
}

bool XValueReader::Index(uint32_t* out, uint32_t limit, const XValueName& name, const char* unit) {
  double v;
  if (WholeNumber(out)) {
    if (*out < limit) return true;
    v = double(*out);
  } else {
    if (!Number(&v)) return false;
    // NaN, negatives and fractions fail here, while 3.0 is accepted as 3. A `limit` of 0 refuses
    // everything.
    if (v >= 0 && v < double(limit) && v == std::floor(v)) {
      *out = uint32_t(v);
      return true;
    }
  }
  return Fail(name.Words() + " " + Shortest(v) + " out of range (" + std::to_string(limit) + " " + unit + ")");
}

bool XValueReader::IndicesAny(uint32_t* out, uint32_t n, uint32_t limit, const XValueName& name, const char* unit) {
  for (uint32_t i = 0; i < n;) {
    // Text and float lists go one value at a time. Index may also load a new integer list, whose
    // remaining elements the next pass takes in bulk.
    if (pending_ == 0 || token_.elemFloat) {
      if (!Index(out + i, limit, name, unit)) return false;
      ++i;
      continue;
    }
    const uint32_t take = std::min(pending_, n - i);
    const size_t offset = size_t(token_.count - pending_) * 4;
    uint32_t highest = 0;
    for (uint32_t k = 0; k < take; ++k) {
      out[i + k] = LittleU32(token_.list + offset + size_t(k) * 4);
      highest = std::max(highest, out[i + k]);
    }
    if (highest >= limit) {  // Index finds the first one out of range and says so
      // `pending_` still counts the whole run, so it is stepped down to the culprit: with limit 24
      // and 5, 7, 30, two are passed and Index reads 30 again, setting `lastPos_` for the message.
      for (; out[i] < limit; ++i) --pending_;
      return Index(out + i, limit, name, unit);
    }
    lastPos_ = token_.listPos + offset + size_t(take - 1) * 4;
    pending_ -= take;
    i += take;
  }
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
    // The second backslash of a pair is skipped, so a\\b in text becomes a\b. A lone backslash
    // stays, and binary strings are copied unchanged.
    if (lex_.IsText() && t.text[i] == '\\' && i + 1 < t.text.size() && t.text[i + 1] == '\\') ++i;
  }
  return true;
}
