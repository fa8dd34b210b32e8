// Reads the data members of one tree object, value by value, in file order.
//
// Separators are ignored and binary lists are consumed element by element,
// so a list may run on across members (or one member may span lists).
// Reading stops with a reason at anything that is not a value: a nested
// object, a reference, the closing brace or the end of the data.
//
// Text numbers are read straight from the bytes (x_text_scan.h), indices and
// counts of plain digits without going through a double; anything unusual
// goes through the lexer's tokens, which give the same values and reasons.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/util/xfile/x_lexer.h"
#include "platform/util/xfile/x_tree.h"

// Names a value in a message without building the words until they are
// needed: "<what> <number> <member>", e.g. "face 3 index".
struct XValueName {
  const char* what;
  uint32_t number;
  const char* member;
  std::string Words() const;
};

class XValueReader {
 public:
  XValueReader(XLexer& lexer, const XNode& node, std::string* reason);

  bool Number(double* out);
  bool Numbers(double* out, size_t n);
  bool Floats(float* out, size_t n);  // read as numbers, then rounded
  // A non-negative integer no larger than the data left could hold when each
  // counted item takes `valuesEach` values.
  bool Count(uint32_t* out, size_t valuesEach, const char* what) {
    if (pending_ > 0 && !token_.elemFloat) {  // the binary list at hand holds the counted values: no bound needed
      const size_t offset = ListOffset();
      const uint32_t n = ListU32(offset);
      if (uint64_t(n) * valuesEach < pending_) {
        lastPos_ = token_.listPos + offset;
        --pending_;
        *out = n;
        return true;
      }
    }
    return CountAny(out, valuesEach, what);
  }
  // A non-negative integer below `limit`: "<name> 999 out of range (24 <unit>)".
  bool Index(uint32_t* out, uint32_t limit, const XValueName& name, const char* unit);
  // `n` of them into out[0] ... out[n - 1], as n calls of Index would read
  // them (and fail), runs of a binary list in one loop.
  bool Indices(uint32_t* out, uint32_t n, uint32_t limit, const XValueName& name, const char* unit) {
    if (n > 0 && pending_ >= n && !token_.elemFloat) {  // all in the binary list at hand
      const size_t offset = ListOffset();
      uint32_t highest = 0;
      for (uint32_t k = 0; k < n; ++k) highest = std::max(highest, out[k] = ListU32(offset + size_t(k) * 4));
      if (highest < limit) {
        lastPos_ = token_.listPos + offset + size_t(n - 1) * 4;
        pending_ -= n;
        return true;
      }
    }
    return IndicesAny(out, n, limit, name, unit);
  }
  bool String(std::string* out);

  // After a value: whether it ended its list (a ';' follows it in the text,
  // or its binary list is used up). Only separators tell the lists apart.
  bool ListEnded() const;
  // Whether nothing but separators is left before the object's closing brace.
  bool AtEnd();

  // Fails with "<where the last value was>: <type>: what".
  bool Fail(const std::string& what);

 private:
  size_t ListOffset() const { return size_t(token_.count - pending_) * token_.elemBytes; }
  uint32_t ListU32(size_t offset) const {
    const uint8_t* p = token_.list + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  bool CountAny(uint32_t* out, size_t valuesEach, const char* what);
  bool IndicesAny(uint32_t* out, uint32_t n, uint32_t limit, const XValueName& name, const char* unit);
  bool NextListElement(double* out);
  bool TokenNumber(double* out);
  bool TextNumber(double* out, bool* done);
  bool WholeNumber(uint32_t* out);
  size_t ValuesLeftBound() const;

  XLexer& lex_;
  XTextLexer* text_;  // the same lexer when the encoding is text, else null
  const XNode& node_;
  std::string* reason_;
  XToken token_;  // the list being consumed, when pending_ > 0
  uint32_t pending_ = 0;
  size_t lastPos_;
};
