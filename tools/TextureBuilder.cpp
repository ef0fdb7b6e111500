// Makes the demo's textures in a data folder, then turns every texture into the compressed
// ".texture" form the game reads from textures.pak:
//   dunvarrow_textures <data folder> <font file>
// The system textures and the Globals section's effect textures are drawn here (the debug font
// rendered with FreeType into the cells the debug text reads); every TGA below the textures and
// terrain textures folders is then compressed into the compressed folders, beside the names the
// texture manager asks for. No GL: compression runs on the processor.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "platform/Platform.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/Image.h"

namespace {

namespace fs = std::filesystem;

// A 32-bit picture drawn by a function of (x, y) from the top left, giving 0xAARRGGBB.
bool WritePicture(const std::string& dataPath, int width, int height,
                  const std::function<uint32_t(int, int)>& colour) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      // Rows are stored bottom first, in R G B A order.
      uint8_t* p = &pixels[(size_t(height - 1 - y) * width + x) * 4];
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c), p[3] = uint8_t(c >> 24);
    }
  fs::create_directories(fs::path(Sys_ResolvePath(dataPath)).parent_path());
  CImage image;
  image.CreateFromMemory(pixels.data(), width, height, 32);
  return image.SaveTGA(dataPath.c_str());
}

uint32_t Argb(double a, double r, double g, double b) {
  auto byte = [](double v) { return uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Distance from the picture's centre, 0 at the centre and 1 at the middle of an edge.
double Radius(int x, int y, int size) {
  const double h = size / 2.0;
  return std::hypot((x + 0.5 - h) / h, (y + 0.5 - h) / h);
}

// The debug font: three rows of 32 cells (codes 32 to 127) of 30 by 76 pixels from the top left
// of a 1024 by 256 picture, white glyphs with their coverage as alpha.
bool WriteFontPicture(const std::string& dataPath, const char* fontFile) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Face(library, fontFile, 0, &face) != 0) {
    std::fprintf(stderr, "cannot open the font %s\n", fontFile);
    FT_Done_FreeType(library);
    return false;
  }
  const int width = 1024, height = 256, cellWidth = 30, cellHeight = 76;
  // The debug text's quads leave out the cell's top 18 and bottom 4 pixels.
  const int glyphTop = 20, baseline = 60;
  FT_Set_Pixel_Sizes(face, 0, 40);
  std::vector<uint8_t> alpha(size_t(width) * height, 0);
  for (int code = 32; code < 128; ++code) {
    if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const int row = code / 32 - 1, column = code % 32;
    const int originX = column * cellWidth + (cellWidth - int(glyph->bitmap.width)) / 2;
    const int originY = row * cellHeight + baseline - glyph->bitmap_top;
    for (unsigned gy = 0; gy < glyph->bitmap.rows; ++gy)
      for (unsigned gx = 0; gx < glyph->bitmap.width; ++gx) {
        const int x = originX + int(gx), y = originY + int(gy);
        // Clipped to its own cell, so that no glyph bleeds into a neighbour.
        if (x < column * cellWidth || x >= (column + 1) * cellWidth) continue;
        if (y < row * cellHeight + glyphTop - 4 || y >= (row + 1) * cellHeight) continue;
        alpha[size_t(y) * width + x] = glyph->bitmap.buffer[gy * glyph->bitmap.pitch + gx];
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return WritePicture(dataPath, width, height, [&](int x, int y) {
    return uint32_t(alpha[size_t(y) * width + x]) << 24 | 0xFFFFFFu;
  });
}

bool WriteDemoTextures(const std::string& textures, const char* fontFile) {
  const std::string system = textures + "\\system\\";
  bool ok = true;
  // The dummy: a loud magenta and black check that no texture of the game uses.
  ok &= WritePicture(system + "dummy.tga", 64, 64, [](int x, int y) {
    return ((x / 8 + y / 8) % 2) ? 0xFF000000u : 0xFFFF00FFu;
  });
  ok &= WritePicture(system + "kropka.tga", 32, 32, [](int x, int y) {
    return Argb(1.0 - std::pow(Radius(x, y, 32), 4), 1, 1, 1);
  });
  ok &= WritePicture(system + "dziubek.tga", 32, 32, [](int x, int y) {
    // A beak pointing up.
    return std::abs(x - 16) * 2 <= y ? 0xFFFFFFFFu : 0x00FFFFFFu;
  });
  const struct {
    const char* name;
    double r, g, b;
  } rings[] = {{"cel_out.tga", 0.2, 1, 0.3},
               {"cel_out_black.tga", 0, 0, 0},
               {"cel_out_critical.tga", 1, 0.15, 0.1},
               {"cel_out_sk.tga", 1, 0.85, 0.2},
               {"kolko_klik.tga", 1, 1, 1}};
  for (const auto& ring : rings)
    ok &= WritePicture(system + ring.name, 64, 64, [&](int x, int y) {
      const double d = std::abs(Radius(x, y, 64) - 0.8);
      return Argb(1.0 - d * 8, ring.r, ring.g, ring.b);
    });
  ok &= WritePicture(system + "shadow.tga", 64, 64, [](int x, int y) {
    return Argb(0.8 * (1.0 - Radius(x, y, 64)), 0, 0, 0);
  });
  ok &= WriteFontPicture(system + "fonts.tga", fontFile);
  // The in-game console's background: a dark slate that lightens gently downwards, smooth
  // enough to come through block compression unchanged in tone.
  ok &= WritePicture(textures + "\\ui\\console_background.tga", 256, 256, [](int, int y) {
    const double t = y / 255.0;
    return Argb(1, 0.11 + 0.05 * t, 0.14 + 0.06 * t, 0.28 + 0.1 * t);
  });
  // The pointer of the cursor-driven control systems: a white arrow with a dark rim.
  ok &= WritePicture(textures + "\\ui\\cursor.tga", 32, 32, [](int x, int y) {
    const bool inside = x <= y && x + y / 2 < 24 && y < 28;
    const bool rim = inside && (x == 0 || x == y || x + y / 2 >= 22 || y == 27);
    return rim ? Argb(1, 0.1, 0.1, 0.1) : inside ? Argb(1, 1, 1, 1) : 0u;
  });
  // The screens' pointer over what takes a click: a white hand with a dark rim whose raised
  // index finger ends at the top-left corner, where a screen's cursor has its hot spot.
  ok &= WritePicture(textures + "\\ui\\hand.tga", 32, 32, [](int x, int y) {
    const auto inHand = [](int px, int py) {
      const bool finger = px >= 0 && px <= 6 && py >= 0 && py <= 16;
      const bool palm = px >= 0 && px <= 19 && py >= 11 && py <= 28;
      return finger || palm;
    };
    if (!inHand(x, y)) return 0u;
    const bool rim = !inHand(x - 1, y) || !inHand(x + 1, y) || !inHand(x, y - 1) ||
                     !inHand(x, y + 1) || x == 0 || y == 0;
    return rim ? Argb(1, 0.1, 0.1, 0.1) : Argb(1, 1, 1, 1);
  });
  // The recorder's pictures, drawn at 64 by 64 (the dot) and 128 by 64 (the label) pixels: a
  // white dot that the drawing tints red while it records, a "REC" plate beside it, and the
  // replay's white triangle. Flat colours, so block compression keeps them as they are.
  ok &= WritePicture(textures + "\\ui\\Record1.tga", 64, 64, [](int x, int y) {
    return Radius(x, y, 64) < 0.7 ? 0xFFFFFFFFu : 0u;
  });
  ok &= WritePicture(textures + "\\ui\\Record2.tga", 128, 64, [](int x, int y) {
    // Three letters of 5 by 7 cells of 7 by 8 pixels on a dark plate, 40 pixels apart.
    static const char* const kGlyphs[3][7] = {
        {"1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"},
        {"11111", "1....", "1....", "1111.", "1....", "1....", "11111"},
        {".1111", "1....", "1....", "1....", "1....", "1....", ".1111"}};
    if (x < 8 || y < 4) return 0xFF202020u;
    const int which = (x - 8) / 40, column = ((x - 8) % 40) / 7, row = (y - 4) / 8;
    const bool lit = which < 3 && column < 5 && row < 7 && kGlyphs[which][row][column] == '1';
    return lit ? 0xFFFFFFFFu : 0xFF202020u;
  });
  ok &= WritePicture(textures + "\\ui\\Replay.tga", 64, 64, [](int x, int y) {
    return x >= 16 && x < 48 && std::abs(y - 32) * 2 <= 48 - x ? 0xFFFFFFFFu : 0u;
  });
  // The lens flare of the sun over the river: a bright core, a soft halo, a ring and coloured
  // ghosts that the template spreads along the flare's line.
  ok &= WritePicture(textures + "\\flare_core.tga", 64, 64, [](int x, int y) {
    return Argb(std::pow(std::fmax(0.0, 1.0 - Radius(x, y, 64)), 2), 1, 1, 0.9);
  });
  ok &= WritePicture(textures + "\\flare_halo.tga", 64, 64, [](int x, int y) {
    return Argb(0.5 * std::fmax(0.0, 1.0 - Radius(x, y, 64)), 1, 0.9, 0.6);
  });
  ok &= WritePicture(textures + "\\flare_ring.tga", 64, 64, [](int x, int y) {
    return Argb(0.6 * std::fmax(0.0, 1.0 - std::abs(Radius(x, y, 64) - 0.8) * 10), 0.8, 0.9, 1);
  });
  const struct {
    const char* name;
    double r, g, b;
  } ghosts[] = {{"flare_ghost_blue.tga", 0.4, 0.6, 1},
                {"flare_ghost_green.tga", 0.5, 1, 0.5},
                {"flare_ghost_amber.tga", 1, 0.7, 0.3}};
  for (const auto& ghost : ghosts)
    ok &= WritePicture(textures + "\\" + ghost.name, 32, 32, [&](int x, int y) {
      return Argb(0.4 * (Radius(x, y, 32) < 0.9 ? 1.0 : 0.0), ghost.r, ghost.g, ghost.b);
    });
  // The glow the effects set on a character's vertices: a warm dot fading to its rim.
  ok &= WritePicture(textures + "\\Sfx\\vertexFlare.tga", 32, 32, [](int x, int y) {
    return Argb(std::pow(std::fmax(0.0, 1.0 - Radius(x, y, 32)), 1.5), 1, 0.85, 0.6);
  });
  // The Toll House's cloth banner: deep red with a gold band across its middle, and the torches'
  // fire sparks and flames.
  ok &= WritePicture(textures + "\\toll_banner.tga", 64, 64, [](int, int y) {
    return y >= 24 && y < 40 ? 0xFFE0B020u : 0xFFC01818u;
  });
  ok &= WritePicture(textures + "\\fire_spark.tga", 32, 32, [](int x, int y) {
    return Argb(std::fmax(0.0, 1.0 - Radius(x, y, 32)), 1, 0.6, 0.15);
  });
  // The torches' flames: a sheet of 2 by 2 frames (from the top left), each a tongue of flame
  // leaning and narrowing a little differently, so a particle walking through them flickers.
  ok &= WritePicture(textures + "\\fire_flame.tga", 64, 64, [](int x, int y) {
    const int frame = (y / 32) * 2 + x / 32;
    const double u = ((x % 32) + 0.5) / 16 - 1;
    const double t = 1 - ((y % 32) + 0.5) / 32;  // 0 at the frame's bottom, 1 at its top
    const double sway = 0.15 * std::sin(1.7 * frame + 4 * t) * t;
    const double half = (0.5 + 0.06 * (frame % 3)) * std::pow(1 - t, 0.6) + 0.02;
    const double across = std::fabs(u - sway) / half;
    const double base = std::fmin(1.0, t / 0.12);
    const double alpha = std::fmax(0.0, 1 - across * across) * base * (1 - 0.4 * t);
    const double core = std::fmax(0.0, 1 - across) * (1 - t);
    return Argb(alpha, 1, 0.35 + 0.6 * core, 0.08 + 0.35 * core);
  });
  // The torch's glow: a warm halo whose light falls off smoothly to nothing at the edge. The
  // Toll House's window beam: a shaft of dusty light, bright along its middle and fading out at
  // both ends, with soft streaks of dust repeating across it (whole periods, as it drifts in u).
  ok &= WritePicture(textures + "\\torch_glow.tga", 64, 64, [](int x, int y) {
    const double r = Radius(x, y, 64);
    const double halo = std::pow(std::fmax(0.0, 1 - r), 2);
    const double core = std::fmax(0.0, 1 - 3 * r);
    return Argb(std::fmin(1.0, halo + core), 1, 0.7 + 0.3 * core, 0.35 + 0.5 * core);
  });
  ok &= WritePicture(textures + "\\window_beam.tga", 64, 64, [](int x, int y) {
    const double k = 2 * M_PI / 64;
    const double across = std::sin((y + 0.5) * M_PI / 64);  // 0 at the ends, 1 in the middle
    const double dust = 0.75 + 0.15 * std::sin(x * 3 * k) + 0.1 * std::sin((x * 7 + y * 2) * k);
    return Argb(0.8 * across * across * dust, 1, 0.93, 0.72);
  });
  // Riverside's sky: drifting clouds on a blue sky, and the haze that takes over towards the
  // horizon in the fog's colour. Both tile seamlessly (whole sine periods across the picture), as
  // the sky tiles and scrolls them.
  ok &= WritePicture(textures + "\\sky_clouds.tga", 128, 128, [](int x, int y) {
    const double k = 2 * M_PI / 128;
    const double n = std::sin(x * 2 * k + std::sin(y * 3 * k)) * std::sin(y * 2 * k) +
                     0.5 * std::sin((x + y) * 5 * k) + 0.25 * std::sin((3 * x - 2 * y) * k);
    const double cloud = std::fmin(1.0, std::fmax(0.0, (n - 0.1) * 1.5));
    return Argb(1, 0.3 + 0.65 * cloud, 0.5 + 0.45 * cloud, 0.85 + 0.12 * cloud);
  });
  ok &= WritePicture(textures + "\\sky_haze.tga", 64, 64, [](int x, int y) {
    const double k = 2 * M_PI / 64;
    const double n = 0.03 * std::sin(x * 2 * k) * std::sin(y * 3 * k);
    return Argb(1, 0.55 + n, 0.7 + n, 0.85 + n);
  });
  // The water's second pass: bright glints added over the surface (blended one to one, so
  // black adds nothing), and the clouds' shadow that drifts over the ground (multiplied, so
  // white leaves it as it is). Both tile seamlessly.
  ok &= WritePicture(textures + "\\sfx\\water_spec1.tga", 64, 64, [](int x, int y) {
    const double k = 2 * M_PI / 64;
    const double n = std::sin(x * 3 * k + 2 * std::sin(y * 2 * k)) * std::sin(y * 4 * k);
    const double glint = std::fmax(0.0, n - 0.6) * 1.5;
    return Argb(1, glint, glint, glint * 0.9);
  });
  ok &= WritePicture(textures + "\\sfx\\clouds_shadow.tga", 128, 128, [](int x, int y) {
    const double k = 2 * M_PI / 128;
    const double n = std::sin(x * 2 * k + std::sin(y * 3 * k)) * std::sin(y * 2 * k);
    const double shade = 1 - 0.35 * std::fmin(1.0, std::fmax(0.0, n));
    return Argb(1, shade, shade, shade);
  });
  // The Globals section's effect textures.
  ok &= WritePicture(textures + "\\sfx\\frozen.tga", 64, 64, [](int x, int y) {
    const double wave = 0.5 + 0.5 * std::sin(x * 0.7) * std::cos(y * 0.5);
    return Argb(0.6, 0.5 + 0.3 * wave, 0.8 + 0.2 * wave, 1);
  });
  ok &= WritePicture(textures + "\\sfx\\frozen_ice.tga", 64, 64, [](int x, int y) {
    const bool crack = (x + y) % 16 == 0 || (x - y + 64) % 21 == 0;
    return crack ? Argb(1, 1, 1, 1) : Argb(0.5, 0.7, 0.9, 1);
  });
  ok &= WritePicture(textures + "\\env_map\\ls.tga", 64, 64, [](int x, int y) {
    return Argb(1, 1, 0.4 + 0.5 * (63 - y) / 63.0, 0.1 + 0.2 * x / 63.0);
  });
  ok &= WritePicture(textures + "\\sfx\\glow2.tga", 64, 64, [](int x, int y) {
    return Argb(std::fmax(0.0, 1.0 - Radius(x, y, 64)), 1, 0.95, 0.8);
  });
  // The sprite, ring and cylinder effects' textures: a four-pointed flare star, a smoke puff,
  // the fire gradient of a ring (inner edge at v 0) and the vertical stripes of the appearing
  // column.
  ok &= WritePicture(textures + "\\sfx\\flare_A.tga", 64, 64, [](int x, int y) {
    const double r = Radius(x, y, 64);
    const double dx = std::abs(x - 31.5), dy = std::abs(y - 31.5);
    const double spike = std::fmax(0.0, 1.0 - std::fmin(dx, dy) / 2.5) * (1 - r);
    return Argb(std::fmin(1.0, std::pow(std::fmax(0.0, 1.0 - r), 2) + spike), 1, 0.9, 0.6);
  });
  ok &= WritePicture(textures + "\\sfx\\rocket_smoke.tga", 64, 64, [](int x, int y) {
    const double wisp = 0.8 + 0.2 * std::sin(x * 0.5) * std::sin(y * 0.4);
    return Argb(std::fmax(0.0, 1.0 - Radius(x, y, 64)) * wisp, 0.6, 0.6, 0.6);
  });
  ok &= WritePicture(textures + "\\sfx\\gradient_ogien.tga", 64, 64, [](int, int y) {
    const double v = y / 63.0;
    return Argb(std::sin(v * M_PI), 1, 0.3 + 0.6 * (1 - v), 0.1);
  });
  ok &= WritePicture(textures + "\\sfx\\pasy.tga", 64, 64, [](int x, int y) {
    const double stripe = 0.5 + 0.5 * std::sin(x * 2 * M_PI / 16);
    const double fade = std::sin(y / 63.0 * M_PI);
    return Argb(stripe * fade, 0.7, 0.85, 1);
  });
  // The combat effects' textures: the blade trail brightest along its leading edge (v 1), the
  // electric arc's ribbon bright along its middle, and the lightning bolt's jagged core.
  ok &= WritePicture(textures + "\\Sfx\\sword_line.tga", 64, 64, [](int, int y) {
    return Argb(std::pow((63 - y) / 63.0, 1.5), 1, 1, 1);
  });
  ok &= WritePicture(textures + "\\Sfx\\prad333.tga", 64, 32, [](int x, int y) {
    const double across = std::fabs(y - 15.5) / 15.5;
    return Argb(std::fmax(0.0, 1.0 - across * across) * (0.8 + 0.2 * std::sin(x * 0.7)), 0.8,
                0.9, 1);
  });
  ok &= WritePicture(textures + "\\sfx\\lightning.tga", 32, 64, [](int x, int y) {
    const double core = std::fabs(x - 15.5 - 4 * std::sin(y * 0.4)) / 15.5;
    const double glow = std::fmax(0.0, 1.0 - core * 2.5);
    return Argb(1, glow * 0.8, glow * 0.85, glow);
  });
  // The material shaders' textures. The two plain ones are single colours that block
  // compression keeps exactly (5-6-5 values), so what a shader draws with them is known.
  ok &= WritePicture(textures + "\\matsh_stone.tga", 32, 32, [](int, int) {
    return 0xFFFF8242u;
  });
  ok &= WritePicture(textures + "\\matsh_moss.tga", 32, 32, [](int, int) {
    return 0xFF848284u;
  });
  ok &= WritePicture(textures + "\\matsh_water.tga", 64, 64, [](int x, int y) {
    const double ripple = 0.5 + 0.5 * std::sin(x * 0.39 + std::sin(y * 0.2) * 2);
    return Argb(0.7, 0.1 + 0.1 * ripple, 0.3 + 0.2 * ripple, 0.5 + 0.3 * ripple);
  });
  ok &= WritePicture(textures + "\\matsh_detail.tga", 64, 64, [](int x, int y) {
    const double grain = 0.5 + 0.25 * std::sin(x * 1.7) * std::sin(y * 2.3);
    return Argb(1, grain + 0.25, grain + 0.25, grain + 0.25);
  });
  // The textures the generated dotXSI models' material libraries name (as ".pic"): a dotXSI
  // model's textures are looked up in the characters' folder.
  const std::string models = textures + "\\Characters";
  ok &= WritePicture(models + "\\wood.tga", 64, 64, [](int x, int y) {
    const double grain = 0.08 * std::sin(y * 0.9 + std::sin(x * 0.2) * 3) - (x % 16 == 0 ? 0.15 : 0);
    return Argb(1, 0.55 + grain, 0.4 + grain, 0.25 + grain);
  });
  // Grey ashlar: courses of blocks 16 high, each course's joints half a block on from the last.
  ok &= WritePicture(models + "\\stone.tga", 64, 64, [](int x, int y) {
    const int shift = (y / 16) % 2 * 16;
    const bool joint = y % 16 == 0 || (x + shift) % 32 == 0;
    const double grain = 0.04 * std::sin(x * 1.9 + y * 0.7) * std::sin(y * 1.3);
    const double shade = joint ? 0.38 : 0.6 + grain;
    return Argb(1, shade, shade, shade * 0.97);
  });
  ok &= WritePicture(models + "\\thatch.tga", 64, 64, [](int x, int y) {
    const double straw = 0.1 * std::sin(x * 1.3 + y * 0.2);
    return Argb(1, 0.7 + straw, 0.6 + straw, 0.3 + straw);
  });
  ok &= WritePicture(models + "\\skin.tga", 32, 32, [](int, int) {
    return Argb(1, 0.85, 0.65, 0.5);
  });
  ok &= WritePicture(models + "\\cloth.tga", 32, 32, [](int x, int y) {
    return Argb(1, 0.3, 0.35, (x + y) % 8 < 4 ? 0.6 : 0.55);
  });
  return ok;
}

// The screens' pictures: the life bar over its background, the title's emblem as a sheet of
// eight frames, the HUD's frame, and the items' inventory icons. Flat colours and gentle
// gradients, which block compression keeps.
bool WriteInterfaceTextures(const std::string& textures) {
  const std::string ui = textures + "\\ui\\";
  bool ok = true;
  // The bar: red, lit along its middle row.
  ok &= WritePicture(ui + "lifebar.tga", 256, 32, [](int, int y) {
    const double light = 1.0 - std::abs(y - 15.5) / 16.0;
    return Argb(1, 0.55 + 0.4 * light, 0.08 + 0.1 * light, 0.08 + 0.06 * light);
  });
  // The trough: near black inside a gold rim of three pixels.
  ok &= WritePicture(ui + "lifebar_background.tga", 256, 32, [](int x, int y) {
    const bool rim = x < 3 || y < 3 || x >= 253 || y >= 29;
    return rim ? Argb(1, 0.75, 0.6, 0.3) : Argb(1, 0.08, 0.06, 0.06);
  });
  // The emblem: four columns by two rows of 64 by 64 frames, a gold ring whose bright notch
  // turns by an eighth of a turn from frame to frame.
  ok &= WritePicture(ui + "title_emblem.tga", 256, 128, [](int x, int y) {
    const int frame = (y / 64) * 4 + x / 64;
    const double dx = (x % 64 + 0.5 - 32) / 32, dy = (y % 64 + 0.5 - 32) / 32;
    const double r = std::hypot(dx, dy);
    if (r > 0.9 || r < 0.55) return r < 0.3 ? Argb(1, 0.75, 0.6, 0.3) : 0u;
    const double angle = std::atan2(dy, dx) - frame * M_PI / 4;
    const bool notch = std::cos(angle) > 0.92;
    return notch ? Argb(1, 1, 0.95, 0.7) : Argb(1, 0.75, 0.6, 0.3);
  });
  // The HUD's frame: a gold-brown rim of six pixels round a dim, see-through middle.
  ok &= WritePicture(ui + "hud_frame.tga", 256, 128, [](int x, int y) {
    const int edge = std::min(std::min(x, 255 - x), std::min(y, 127 - y));
    if (edge < 6) return Argb(1, 0.55 + 0.05 * edge, 0.42, 0.22);
    return Argb(0.45, 0.05, 0.05, 0.08);
  });
  // The icons, 64 by 64 on a clear ground: each a few flat shapes.
  const auto segment = [](double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double t = std::fmax(0.0, std::fmin(1.0, ((px - ax) * vx + (py - ay) * vy) /
                                                       (vx * vx + vy * vy)));
    return std::hypot(px - ax - t * vx, py - ay - t * vy);
  };
  const uint32_t steel = Argb(1, 0.8, 0.82, 0.86), wood = Argb(1, 0.5, 0.33, 0.17),
                 gold = Argb(1, 0.85, 0.68, 0.25);
  ok &= WritePicture(ui + "icon_sword.tga", 64, 64, [&](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    if (segment(px, py, 20, 44, 54, 10) < 3.5) return steel;   // blade
    if (segment(px, py, 12, 36, 28, 52) < 2.5) return gold;    // cross-guard
    if (segment(px, py, 8, 56, 20, 44) < 2.5) return wood;     // grip
    return 0u;
  });
  ok &= WritePicture(ui + "icon_crossbow.tga", 64, 64, [&](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    const double bow = std::abs(std::hypot(px - 32, py - 44) - 26);
    if (py < 34 && bow < 2.5) return steel;                           // the bow
    if (py < 30 && std::abs(py - (30 - std::abs(px - 32) * 0.05)) < 1) return 0xFFF0F0E0u;  // string
    if (segment(px, py, 32, 16, 32, 58) < 3.5) return wood;           // the stock
    return 0u;
  });
  ok &= WritePicture(ui + "icon_crossbow_bolts.tga", 64, 64, [&](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    for (int i = 0; i < 3; ++i) {
      const double shift = i * 12.0 - 12;
      if (segment(px, py, 14 + shift, 54, 34 + shift, 12) < 2) return wood;
      if (segment(px, py, 34 + shift, 12, 37 + shift, 6) < 2.5) return steel;  // the heads
    }
    return 0u;
  });
  ok &= WritePicture(ui + "icon_potion.tga", 64, 64, [&](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    if (std::hypot(px - 32, py - 40) < 16) return py > 34 ? Argb(1, 0.8, 0.1, 0.15)
                                                          : Argb(1, 0.75, 0.8, 0.85);
    if (std::abs(px - 32) < 5 && py > 12 && py < 26) return Argb(1, 0.75, 0.8, 0.85);
    if (std::abs(px - 32) < 6 && py > 6 && py <= 12) return wood;  // the cork
    return 0u;
  });
  // The map's enemy indicator: a white arrowhead pointing up, tinted by each character's map
  // colour, with a dark rim that keeps it visible on a bright map.
  ok &= WritePicture(ui + "map_indicator.tga", 32, 32, [](int x, int y) {
    const double px = x + 0.5, py = y + 0.5;
    // Inside the triangle (16, 3), (28, 29), (4, 29) with the notch at the bottom's middle.
    const double half = (py - 3) * 12.0 / 26.0;
    const double side = half - std::abs(px - 16);
    const double notch = (py - 22) - std::abs(px - 16) * 7.0 / 12.0;
    if (py < 3 || py > 29 || side < 0 || notch > 0) return 0u;
    return side < 1.5 || notch > -1.5 || py < 4.5 ? Argb(1, 0.1, 0.1, 0.1) : Argb(1, 1, 1, 1);
  });
  // The radar's trail dot: a soft white disc whose light falls off to black at the rim, for the
  // additive blend.
  ok &= WritePicture(ui + "radar_dot.tga", 16, 16, [](int x, int y) {
    const double r = Radius(x, y, 16);
    const double light = r >= 1 ? 0.0 : std::pow(1.0 - r, 1.5);
    return Argb(1, light, light, light);
  });
  return ok;
}

// The title screen's pictures: a dusk over the river as its background (a sky fading into a dark
// water band crossed by a pale ferry line) and the "start" button, a gold-rimmed dark plate.
bool WriteTitleScreenTextures(const std::string& textures) {
  const std::string ui = textures + "\\ui\\";
  bool ok = true;
  ok &= WritePicture(ui + "title_background.tga", 256, 256, [](int x, int y) {
    const double t = y / 255.0;
    if (t < 0.62) return Argb(1, 0.55 - 0.35 * t, 0.3 - 0.1 * t, 0.35 + 0.2 * t);
    const bool line = std::abs(y - 200) < 2 && x > 40 && x < 216;
    if (line) return Argb(1, 0.85, 0.75, 0.5);
    return Argb(1, 0.05, 0.1 + 0.05 * std::sin(x * 0.2), 0.22);
  });
  ok &= WritePicture(ui + "title_start.tga", 128, 32, [](int x, int y) {
    const bool rim = x < 2 || y < 2 || x >= 126 || y >= 30;
    return rim ? Argb(1, 0.85, 0.68, 0.25) : Argb(1, 0.12, 0.1, 0.08);
  });
  return ok;
}

// Riverside's ground: grass, sand, rock and the riverbed, and the water layer drawn over the
// river's cells, each tiling seamlessly (whole sine periods across the picture).
bool WriteTerrainTextures(const std::string& terrain) {
  const double k = 2 * M_PI / 64;
  auto ground = [k](double r, double g, double b, double grain) {
    return [=](int x, int y) {
      const double n =
          grain * (std::sin(x * 5 * k) * std::sin(y * 3 * k) + 0.5 * std::sin((x + 2 * y) * 7 * k));
      return Argb(1, r + n, g + n, b + n);
    };
  };
  bool ok = true;
  ok &= WritePicture(terrain + "\\grass.tga", 64, 64, ground(0.25, 0.5, 0.18, 0.06));
  ok &= WritePicture(terrain + "\\sand.tga", 64, 64, ground(0.82, 0.74, 0.5, 0.04));
  ok &= WritePicture(terrain + "\\riverbed.tga", 64, 64, ground(0.35, 0.3, 0.22, 0.05));
  ok &= WritePicture(terrain + "\\rock.tga", 64, 64, [&](int x, int y) {
    const bool crack = std::fabs(std::sin(x * 3 * k + std::sin(y * 2 * k) * 1.5)) < 0.08;
    const double grey = crack ? 0.25 : 0.5 + 0.08 * std::sin(y * 4 * k) * std::cos(x * 2 * k);
    return Argb(1, grey, grey, grey * 1.05);
  });
  // Opaque: the water's vertices carry its opacity, which the scene's depth fade gives; an alpha
  // here would thin every depth alike and leave the river a bare channel seen from above.
  ok &= WritePicture(terrain + "\\water.tga", 64, 64, [&](int x, int y) {
    const double ripple = 0.5 + 0.5 * std::sin(x * 4 * k + std::sin(y * 2 * k) * 2);
    return Argb(1, 0.1 + 0.1 * ripple, 0.3 + 0.15 * ripple, 0.55 + 0.25 * ripple);
  });
  return ok;
}

// Compresses every TGA below a source folder into its ".texture" form.
int CompressFolder(const std::string& dataFolder) {
  const fs::path real = Sys_ResolvePath(dataFolder);
  int failures = 0;
  std::error_code error;
  if (!fs::is_directory(real, error)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(real, error)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".tga") continue;
    std::string relative = fs::relative(entry.path(), real).string();
    for (char& c : relative)
      if (c == '/') c = '\\';
    const std::string source = dataFolder + "\\" + relative;
    CImage image;
    if (!image.LoadTGA(source.c_str()) || !image.CompressAndSave(source.c_str())) {
      std::fprintf(stderr, "cannot compress %s\n", source.c_str());
      failures++;
    }
  }
  return failures;
}

// The toll collector's spells: the blast's streaked beam (the texture runs along v), the flat
// rings around it (bright at their inner edge, v 0), the hypnosis spiral band (bright along its
// middle, v 0.5), the eagle ball's halo and sphere skin, and its explosion's flare.
bool WriteSpellTextures(const std::string& textures) {
  bool ok = true;
  ok &= WritePicture(textures + "\\Sfx\\astaroths_blast.tga", 64, 64, [](int x, int y) {
    const double streak = 0.55 + 0.45 * std::sin(x * 2 * M_PI / 16 + std::sin(y * 0.2) * 1.5);
    return Argb(0.6 + 0.4 * streak, 0.6 + 0.3 * streak, 0.7 + 0.3 * streak, 1);
  });
  ok &= WritePicture(textures + "\\sfx\\astaroths_rings.tga", 64, 32, [](int x, int y) {
    const double v = y / 31.0;
    const double ripple = 0.75 + 0.25 * std::sin(x * 2 * M_PI / 8);
    return Argb(std::sin(v * M_PI) * ripple, 0.7, 0.8, 1);
  });
  ok &= WritePicture(textures + "\\sfx\\hypnosis-spiral.tga", 64, 32, [](int x, int y) {
    const double across = std::fabs(y - 15.5) / 15.5;
    const double band = std::fmax(0.0, 1.0 - across * across);
    const double pulse = 0.6 + 0.4 * std::sin(x * 2 * M_PI / 64);
    return Argb(band * pulse, 0.9, 0.4 + 0.4 * pulse, 1);
  });
  ok &= WritePicture(textures + "\\sfx\\bloody_eagle_cir1.tga", 64, 64, [](int x, int y) {
    const double r = Radius(x, y, 64);
    return Argb(std::pow(std::fmax(0.0, 1.0 - r), 1.5), 1, 0.35, 0.3);
  });
  ok &= WritePicture(textures + "\\sfx\\bloody_eagle_sp1.tga", 64, 64, [](int x, int y) {
    const double veins = 0.5 + 0.5 * std::sin(x * 0.6 + 3 * std::sin(y * 0.3));
    return Argb(1, 0.6 + 0.4 * veins, 0.1 + 0.2 * veins, 0.1);
  });
  ok &= WritePicture(textures + "\\sfx\\bloody_eagle_exp.tga", 64, 64, [](int x, int y) {
    const double r = Radius(x, y, 64);
    const double dx = std::abs(x - 31.5), dy = std::abs(y - 31.5);
    const double spike = std::fmax(0.0, 1.0 - std::fmin(dx, dy) / 3.0) * (1 - r);
    return Argb(std::fmin(1.0, std::pow(std::fmax(0.0, 1.0 - r), 2) + spike), 1, 0.3, 0.2);
  });
  return ok;
}

// The shock dome's airwave (a faint band pattern that the dome repeats three times around) and
// the ice crystal's environment picture (a cold sky over white glints, fully opaque: the
// crystal's own alpha makes it translucent).
bool WriteObjectActingTextures(const std::string& textures) {
  bool ok = true;
  ok &= WritePicture(textures + "\\Sfx\\airwave.tga", 64, 64, [](int x, int y) {
    const double band = 0.5 + 0.5 * std::sin(y * 2 * M_PI / 16 + std::sin(x * 2 * M_PI / 64) * 2);
    return Argb(0.4 + 0.6 * band, 0.8 + 0.2 * band, 0.9, 1);
  });
  ok &= WritePicture(textures + "\\Sfx\\cristal.tga", 64, 64, [](int x, int y) {
    const double sky = 0.55 + 0.4 * (63 - y) / 63.0;
    const bool glint = (x * 7 + y * 13) % 61 == 0 || (x - 2 * y + 128) % 37 == 0;
    return glint ? Argb(1, 1, 1, 1) : Argb(1, sky * 0.75, sky * 0.9, std::fmin(1.0, sky + 0.1));
  });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data folder> <font file>\n", argv[0]);
    return 2;
  }
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  BuildAllPropertySchemas();
  CreateFeelSections();
  // The standard settings' folder names, below the given data folder.
  std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                argv[1]);
  std::snprintf(gMainFeel->Textures_directory, sizeof gMainFeel->Textures_directory, "textures");
  std::snprintf(gMainFeel->Compressed_textures_directory,
                sizeof gMainFeel->Compressed_textures_directory, "compressed textures");
  std::snprintf(gMainFeel->Terrain_textures_directory,
                sizeof gMainFeel->Terrain_textures_directory, "terrain textures");
  std::snprintf(gMainFeel->Compressed_terrain_textures_directory,
                sizeof gMainFeel->Compressed_terrain_textures_directory,
                "compressed terrain textures");
  gFileSystem.SetGameMode(false);
  gFileSystem.SetDataRoot(argv[1]);

  const std::string textures = gMainFeel->GetTexturesDirectory();
  const std::string terrain = gMainFeel->GetTerrainTexturesDirectory();
  int failures = WriteDemoTextures(textures, argv[2]) ? 0 : 1;
  failures += WriteTerrainTextures(terrain) ? 0 : 1;
  failures += WriteInterfaceTextures(textures) ? 0 : 1;
  failures += WriteTitleScreenTextures(textures) ? 0 : 1;
  failures += WriteSpellTextures(textures) ? 0 : 1;
  failures += WriteObjectActingTextures(textures) ? 0 : 1;
  failures += CompressFolder(textures);
  failures += CompressFolder(terrain);
  DeleteFeelSections();
  return failures == 0 ? 0 : 1;
}
