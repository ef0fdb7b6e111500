// The keywords of the scene and container texts that hold a terrain texture list. No texture
// name begins with one, so a list whose count is larger than its names ends at the first: the
// scene text's reader and the terrain's list reader agree on where, and the text after the list
// stays its own. Inline, so that a reader of the scene text alone needs no terrain library.
#pragma once

#include <cctype>
#include <string_view>

#include "core/TextReader.h"

// Whether the next word (the blanks before it already taken) is one of those keywords.
inline bool AtTerrainSectionKeyword(CTextReader& reader) {
  static const char* const kKeywords[] = {
      // scene texts
      "end-terrain", "terrain", "layer", "object", "cameras", "camera", "end-cameras", "settings",
      "using-template", "Freespace-map-defined", "scene-id", "object-count", "template-count",
      "Format-version", ";",
      // container texts
      "terrain-object", "terrain-count", "objcnt", "based-on-template", "parent", "variables",
      "Location-matrix"};
  constexpr size_t kLongest = 21;  // "Freespace-map-defined"
  const std::string_view ahead = reader.PeekAhead(kLongest + 1);
  size_t length = 0;
  while (length < ahead.size() && !std::isspace(static_cast<unsigned char>(ahead[length])))
    ++length;
  const std::string_view word = ahead.substr(0, length);
  for (const char* keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}
