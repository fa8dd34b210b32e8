// The text encoding: words, numbers, quoted strings, <GUID>s, braces, and
// ',' ';' separators; '#' and '//' comments run to the end of the line.
#include <algorithm>

#include "platform/util/xfile/x_lexer.h"
#include "platform/util/xfile/x_text_scan.h"

void XTextLexer::SkipBlanks() {
  while (pos_ < size_) {
    const uint8_t c = data_[pos_];
    const bool comment = c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/');
    if (comment) {
      while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
    } else if (xtext::kChars.c[c] & xtext::kBlank) {
      ++pos_;
    } else {
      return;
    }
  }
}

// The tokens skipped here would all come back as kNumber or kOther.
void XTextLexer::SkipData() { pos_ = xtext::SkipNumbers(data_, size_, pos_); }

bool XTextLexer::Next(XToken* t, std::string* reason) {
  SkipBlanks();
  *t = XToken{};
  t->pos = pos_;
  if (pos_ >= size_) return true;  // kEnd
  switch (data_[pos_]) {
    case '{':
      ++pos_;
      t->kind = XTok::kOBrace;
      return true;
    case '}':
      ++pos_;
      t->kind = XTok::kCBrace;
      return true;
    case ',':
    case ';':
    case '[':
    case ']':
    case '(':
    case ')':
    case '>':
      t->kind = XTok::kOther;
      t->text = std::string_view(reinterpret_cast<const char*>(data_ + pos_), 1);
      ++pos_;
      return true;
    case '<': return ReadQuoted('>', XTok::kGuid, 64, t, reason);
    case '"': return ReadQuoted('"', XTok::kString, size_, t, reason);
    default: ReadWord(t); return true;
  }
}

// A <GUID> (kept with its brackets) or a "string" (kept without its quotes),
// ending within `limit` bytes.
bool XTextLexer::ReadQuoted(uint8_t close, XTok kind, size_t limit, XToken* t, std::string* reason) {
  const uint8_t* begin = data_ + pos_ + 1;
  const uint8_t* stop = data_ + std::min(size_, pos_ + limit);
  const uint8_t* end = std::find(begin, stop, close);
  if (end == stop) {
    *reason = Where(t->pos) + (kind == XTok::kGuid ? ": unterminated <GUID>" : ": unterminated string");
    return false;
  }
  t->kind = kind;
  const uint8_t* from = kind == XTok::kGuid ? begin - 1 : begin;
  const uint8_t* to = kind == XTok::kGuid ? end + 1 : end;
  t->text = std::string_view(reinterpret_cast<const char*>(from), size_t(to - from));
  pos_ = size_t(end - data_) + 1;
  return true;
}

// A run of characters up to a delimiter or a "//" comment: a number when it
// looks like one (names may still be numbers; the parser decides).
void XTextLexer::ReadWord(XToken* t) {
  const size_t end = xtext::WordEnd(data_, size_, pos_);
  t->text = std::string_view(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
  const bool number = xtext::StartsNumber(data_, end, pos_);
  pos_ = end;
  if (number)
    t->kind = XTok::kNumber;
  else if (t->text == "template")
    t->kind = XTok::kTemplate;
  else
    t->kind = XTok::kWord;
}

std::string XTextLexer::Where(size_t pos) const {
  pos = std::min(pos, size_);
  if (pos >= linePos_)
    line_ += size_t(std::count(data_ + linePos_, data_ + pos, '\n'));
  else
    line_ -= size_t(std::count(data_ + pos, data_ + linePos_, '\n'));
  linePos_ = pos;
  return "line " + std::to_string(line_);
}
