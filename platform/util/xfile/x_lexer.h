// Tokens of a .x body, from either encoding, so one parser reads both.
//
// The text lexer turns words that look like numbers into kNumber tokens and
// everything else into kWord; the binary lexer gives names as kWord and its
// integer and float lists as kList. Separators (',' ';' and the binary
// punctuation and type keywords) come back as kOther: data reading ignores
// them, which is what lets us accept exporters' differing separators.
// Positions are byte offsets into the lexed data; Where() turns one into
// "line N" or "byte N" for messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/util/printable.h"

enum class XTok : uint8_t { kEnd, kWord, kNumber, kString, kGuid, kOBrace, kCBrace, kTemplate, kList, kOther };

struct XToken {
  XTok kind = XTok::kEnd;
  size_t pos = 0;
  std::string_view text;          // word, number or string (raw: escapes not yet resolved)
  const uint8_t* list = nullptr;  // kList: `count` little-endian elements
  size_t listPos = 0;             // offset of the first element
  uint32_t count = 0;
  uint8_t elemBytes = 4;   // 4 or 8
  bool elemFloat = false;  // float list (else unsigned integers)
};

// A name or word made fit for a one-line message (printable.h), long ones
// cut to `max` bytes.
inline std::string XPrintable(std::string_view text, size_t max = 40) {
  return text.size() > max ? Printable(text.substr(0, max)) + "..." : Printable(text);
}

class XLexer {
 public:
  virtual ~XLexer() = default;
  // Reads the next token; false with a reason on malformed bytes.
  virtual bool Next(XToken* token, std::string* reason) = 0;
  virtual size_t Pos() const = 0;
  virtual size_t Size() const = 0;
  virtual void Seek(size_t pos) = 0;
  virtual std::string Where(size_t pos) const = 0;
  virtual bool IsText() const = 0;
  // Moves past a run of data tokens (numbers, lists, separators) at once,
  // as a run of Next() calls would: for the tree, which does not read them.
  virtual void SkipData() = 0;
};

class XTextLexer final : public XLexer {
 public:
  XTextLexer(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(XToken* token, std::string* reason) override;
  size_t Pos() const override { return pos_; }
  size_t Size() const override { return size_; }
  void Seek(size_t pos) override { pos_ = pos; }
  std::string Where(size_t pos) const override;  // "line N"
  bool IsText() const override { return true; }
  void SkipData() override;
  const uint8_t* Data() const { return data_; }

 private:
  void SkipBlanks();
  bool ReadQuoted(uint8_t close, XTok kind, size_t limit, XToken* t, std::string* reason);
  void ReadWord(XToken* t);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  // The last position Where() was asked about and its line: lines are
  // counted from there, not from the start, so many messages cost one pass.
  mutable size_t linePos_ = 0, line_ = 1;
};

class XBinaryLexer final : public XLexer {
 public:
  // `base` is added to positions in messages (the header's 16 bytes for a
  // plain binary file); `inflated` says the offsets are into inflated data.
  XBinaryLexer(const uint8_t* data, size_t size, int floatBits, size_t base, bool inflated)
      : data_(data), size_(size), floatBytes_(floatBits == 64 ? 8 : 4), base_(base), inflated_(inflated) {}
  bool Next(XToken* token, std::string* reason) override;
  size_t Pos() const override { return pos_; }
  size_t Size() const override { return size_; }
  void Seek(size_t pos) override { pos_ = pos; }
  std::string Where(size_t pos) const override;  // "byte N" or "inflated byte N"
  bool IsText() const override { return false; }
  void SkipData() override;

 private:
  bool Fail(size_t at, const std::string& what, std::string* reason) const;
  bool ReadU32(uint32_t* out);
  bool ReadText(bool name, XToken* t, std::string* reason);
  bool ReadList(uint16_t code, XToken* t, std::string* reason);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint8_t floatBytes_;
  size_t base_;
  bool inflated_;
};
