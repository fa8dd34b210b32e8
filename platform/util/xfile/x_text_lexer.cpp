// The text encoding: words, numbers, quoted strings, <GUID>s, braces, and
// ',' ';' separators; '#' and '//' comments run to the end of the line.
#include <algorithm>

#include "platform/util/xfile/x_lexer.h"

namespace {

bool IsBlank(uint8_t c) { return c <= ' ' || c == 0x7F; }

// Characters that end a word.
bool IsDelimiter(uint8_t c) {
  switch (c) {
    case ',': case ';': case '{': case '}': case '<': case '>': case '"':
    case '[': case ']': case '(': case ')': case '#':
      return true;
    default:
      return IsBlank(c);
  }
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool LooksNumeric(std::string_view w) {
  size_t i = 0;
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
  if (i < w.size() && w[i] == '.') ++i;
  return i < w.size() && IsDigit(uint8_t(w[i]));
}

}  // namespace

void XTextLexer::SkipBlanks() {
  while (pos_ < size_) {
    const uint8_t c = data_[pos_];
    const bool comment = c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/');
    if (comment) {
      while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    } else if (IsBlank(c)) {
      ++pos_;
    } else {
      return;
    }
  }
}

bool XTextLexer::Next(XToken* t, std::string* reason) {
  SkipBlanks();
  *t = XToken{};
  t->pos = pos_;
  if (pos_ >= size_) return true;  // kEnd
  const uint8_t c = data_[pos_];
  const char* start = reinterpret_cast<const char*>(data_ + pos_);
  switch (c) {
    case '{': ++pos_; t->kind = XTok::kOBrace; return true;
    case '}': ++pos_; t->kind = XTok::kCBrace; return true;
    case ',': case ';': case '[': case ']': case '(': case ')': case '>':
      ++pos_;
      t->kind = XTok::kOther;
      t->text = std::string_view(start, 1);
      return true;
    case '<': {
      const uint8_t* end = std::find(data_ + pos_, data_ + std::min(size_, pos_ + 64), '>');
      if (end == data_ + std::min(size_, pos_ + 64)) {
        *reason = Where(t->pos) + ": unterminated <GUID>";
        return false;
      }
      t->kind = XTok::kGuid;
      t->text = std::string_view(start, size_t(end - (data_ + pos_)) + 1);
      pos_ = size_t(end - data_) + 1;
      return true;
    }
    case '"': {
      const uint8_t* end = std::find(data_ + pos_ + 1, data_ + size_, '"');
      if (end == data_ + size_) {
        *reason = Where(t->pos) + ": unterminated string";
        return false;
      }
      t->kind = XTok::kString;
      t->text = std::string_view(start + 1, size_t(end - (data_ + pos_)) - 1);
      pos_ = size_t(end - data_) + 1;
      return true;
    }
    default: break;
  }
  size_t end = pos_;
  while (end < size_ && !IsDelimiter(data_[end]) &&
         !(data_[end] == '/' && end + 1 < size_ && data_[end + 1] == '/'))
    ++end;
  t->text = std::string_view(start, end - pos_);
  pos_ = end;
  if (LooksNumeric(t->text))
    t->kind = XTok::kNumber;
  else if (t->text == "template")
    t->kind = XTok::kTemplate;
  else
    t->kind = XTok::kWord;
  return true;
}

std::string XTextLexer::Where(size_t pos) const {
  const size_t line = size_t(std::count(data_, data_ + std::min(pos, size_), '\n')) + 1;
  return "line " + std::to_string(line);
}
