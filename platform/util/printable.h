// Names that come from files (texture names, object names, paths) made safe
// to print: one line that a terminal shows as text and never obeys.
//
//   std::printf("texture=%s\n", Printable(material.texture).c_str());
//
// A newline becomes \n; other control bytes (C0, DEL, and the C1 controls
// in their UTF-8 form) and bytes that are not valid UTF-8 become \xNN.
// Valid UTF-8 text, backslashes included, is kept as it is.
#pragma once

#include <string>
#include <string_view>

std::string Printable(std::string_view text);
