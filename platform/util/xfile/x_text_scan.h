// The text encoding's character classes and the scans that read numbers and
// separators straight from the bytes, without making tokens: shared by the
// text lexer (skipping data while the tree is built) and the value reader
// (reading numbers). They follow the lexer's rules exactly: a word runs to
// a delimiter or a "//" comment, and is a number when it starts with an
// optional sign, an optional '.', then a digit. Anything else is left to
// the lexer, which gives the token and, for a bad one, its reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xtext {

enum : uint8_t {
  kBlank = 1,      // control bytes, space and DEL
  kSeparator = 2,  // , ; [ ] ( ) > : tokens the data ignores
  kDelimiter = 4,  // ends a word: blanks, separators, { } < " #
  kDigit = 8,
  kDull = 16,  // digits, blanks and separators: in data, nothing the tree needs starts with one
};

struct CharTable {
  uint8_t c[256] = {};
  constexpr CharTable() {
    for (int i = 0; i <= ' '; ++i) c[i] = kBlank | kDelimiter;
    c[0x7F] = kBlank | kDelimiter;
    for (char s : {',', ';', '[', ']', '(', ')', '>'}) c[uint8_t(s)] = kSeparator | kDelimiter;
    for (char s : {'{', '}', '<', '"', '#'}) c[uint8_t(s)] = kDelimiter;
    for (int i = '0'; i <= '9'; ++i) c[i] = kDigit;
    for (int i = 0; i < 256; ++i)
      if (c[i] & (kBlank | kSeparator | kDigit)) c[i] |= kDull;
  }
};
inline constexpr CharTable kChars;

inline bool IsDelimiter(uint8_t c) { return kChars.c[c] & kDelimiter; }
inline bool IsDigit(uint8_t c) { return kChars.c[c] & kDigit; }
inline bool IsSeparatorOrBlank(uint8_t c) { return kChars.c[c] & (kBlank | kSeparator); }

// Past blanks, separators and comments: the start of the next token, or `size`.
inline size_t SkipSeparators(const uint8_t* d, size_t size, size_t pos) {
  while (pos < size) {
    const uint8_t c = d[pos];
    if (kChars.c[c] & (kBlank | kSeparator)) {
      ++pos;
    } else if (c == '#' || (c == '/' && pos + 1 < size && d[pos + 1] == '/')) {
      while (pos < size && d[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
  return pos;
}

// The end of the word that starts at `pos`.
inline size_t WordEnd(const uint8_t* d, size_t size, size_t pos) {
  while (pos < size && !IsDelimiter(d[pos]) && !(d[pos] == '/' && pos + 1 < size && d[pos + 1] == '/')) ++pos;
  return pos;
}

// Whether the word at `pos` (not at a delimiter) is a number token.
inline bool StartsNumber(const uint8_t* d, size_t size, size_t pos) {
  if (IsDigit(d[pos])) return true;
  if (d[pos] == '-' || d[pos] == '+') ++pos;
  if (pos < size && d[pos] == '.') ++pos;
  return pos < size && IsDigit(d[pos]);
}

// Past a run of number words, blanks, separators (and nothing else) from a
// token boundary `pos`: where a token the tree needs may start.
inline size_t SkipNumbers(const uint8_t* d, size_t size, size_t pos) {
  for (size_t from = pos;; from = pos) {
    while (pos < size && (kChars.c[d[pos]] & kDull)) ++pos;
    if (pos >= size) return pos;
    // At a byte that is neither a digit nor a blank nor a separator: it
    // continues a word that began with a digit (".5", "e-3", "x"), or it
    // starts a word, a number only if it looks like one ("-.5", not "-").
    const bool inWord = pos > from && !IsDelimiter(d[pos - 1]);
    if (!inWord && (IsDelimiter(d[pos]) || !StartsNumber(d, size, pos))) return pos;
    pos = WordEnd(d, size, pos);
  }
}

// A number word of the plain form [+-]digits[.digits], 15 digits at most,
// that ends at a delimiter, a "//" or the end of the data: its value is
// m / 10^k, both exact, so one division rounds it as std::from_chars would.
// False (nothing read) for any other word.
inline bool ScanDecimal(const uint8_t* d, size_t size, size_t* pos, double* out) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t p = *pos;
  const bool negative = p < size && d[p] == '-';
  if (p < size && (d[p] == '-' || d[p] == '+')) ++p;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  for (; p < size && IsDigit(d[p]); ++p, ++digits) m = m * 10 + uint64_t(d[p] - '0');
  if (p < size && d[p] == '.')
    for (++p; p < size && IsDigit(d[p]); ++p, ++digits, ++decimals) m = m * 10 + uint64_t(d[p] - '0');
  const bool ends = p == size || IsDelimiter(d[p]) || (d[p] == '/' && p + 1 < size && d[p + 1] == '/');
  if (digits == 0 || digits > 15 || !ends) return false;
  const double v = double(m) / kTens[decimals];
  *out = negative ? -v : v;
  *pos = p;
  return true;
}

}  // namespace xtext
