// The character set of a beacon list. The public lists are exported in UTF-8,
// but a list saved by a spreadsheet or an older program is often Windows-1252
// (Latin-1 with typographic marks): "S\xF6derhamn". Names are carried as UTF-8
// from here on, so every output shows "Söderhamn" and JSON can hold it.
#pragma once

#include <string>
#include <string_view>

namespace varnolt {

// Whether `text` is UTF-8 throughout (no overlong forms, no surrogates).
bool isUtf8(std::string_view text);

// Windows-1252 text as UTF-8; its five unassigned bytes become U+FFFD.
std::string utf8FromWindows1252(std::string_view text);

}  // namespace varnolt
