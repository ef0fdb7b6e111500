#include "render/Font.h"

#include <algorithm>
#include <cstring>

#include "render/RenderState.h"
#include "render/ScreenRect.h"

void CFont::PrintNarrow(const char* text, float& x, float& y, bool draw, const float* colour,
                        bool additive, float scale) {
  if (!text) return;
  const size_t length = std::min(std::strlen(text), size_t(kMaxCharacters));
  const float advance = float(kCellWidth) * scale;
  if (draw && length > 0) {
    GLSetBlendMode(additive ? 2 : 4);
    GLDisable(GL_TEXTURE_2D);
    for (size_t i = 0; i < length; i++) {
      if (text[i] == ' ' || text[i] == '\t') continue;
      CScreenRect cell;
      const float left = x + advance * float(i);
      // A block inside the cell, so neighbouring characters stay apart.
      cell.Set(left + scale, y + 2 * scale, left + advance - scale,
               y + float(LineHeight - 2) * scale);
      cell.DrawFilled(colour);
    }
  }
  x += advance * float(length);
  y += float(LineHeight) * scale;
}
