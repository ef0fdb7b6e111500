// A font of the user interface, as the overlay's text panels, the in-game console and the
// statistics graphs print with it. It draws through the renderer alone, so it sits there, under
// the interface's font manager. Glyphs from font files are not made yet: every character is a
// cell of fixed size, measured exactly as a glyph would be (the cursor moves past the text and
// one line down) and drawn as a solid block, so panels lay out and show their text meanwhile.
#pragma once

#include <cstdint>

class CFont {
 public:
  enum : int { kCellWidth = 8, kLineHeight = 16, kMaxCharacters = 1023 };

  // Prints text from (x, y): x moves past the text and y one line height down (both scaled);
  // with draw false only the cursors move. Blending is preset 2 when additive, else 4. At most
  // 1,023 characters of a text are printed.
  void PrintNarrow(const char* text, float& x, float& y, bool draw, const float* colour,
                   bool additive, float scale = 1.0f);

  int32_t LineHeight = kLineHeight;
};
