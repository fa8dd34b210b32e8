// Which font the overlay was drawn with: the overlay goldens hold only for
// the font recorded beside them (expected/overlay/font.txt).
#pragma once

#include <string>

#include "platform/util/font.h"

struct FontRecord {
  std::string family;    // as fontconfig names it
  std::string file;      // the font file's name, without its folder
  std::string revision;  // the font's own revision (its 'head' table), e.g. "2.37"
  long long bytes = 0;   // the file's size
  bool operator==(const FontRecord&) const = default;
  std::string Describe() const;
};

// The face behind `font`; an empty record when there is none.
FontRecord DescribeFont(HFONT font);

// "family ...", "file ...", "revision ...", "bytes ..." lines.
bool ReadFontRecord(const std::string& path, FontRecord* out, std::string* error);
bool WriteFontRecord(const std::string& path, const FontRecord& record, std::string* error);
