// A block's water. The game generates it every frame into the geometry pools: a surface pass
// with animated waves and depth-dependent transparency, and a detail pass with the scene's
// second water texture. The editor draws it from vertex arrays.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/GLContext.h"
#include "render/GameCamera.h"
#include "render/GLTable.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDraw.h"

namespace {

constexpr int kCells = CTerrainBlock::kCells;
constexpr int kGrid = CTerrainBlock::kCorners;  // 17 x 17 water vertices

// Turns a computed alpha or brightness into a colour byte: 114.4 gives 114, -30 gives 0 and 900
// gives 255.
int ClampByte(float value) {
  if (std::isnan(value)) return 0;  // a broken height or setting shows nothing, not noise
  // The float is clamped before rounding because lround has no defined result for a value too
  // large for a long. The margin of one on either side is then cut by the integer clamp, so 255.7
  // rounds to 256 and ends as 255.
  const long rounded = std::lround(std::clamp(value, -1.0f, 256.0f));
  return int(std::clamp(rounded, 0L, 255L));
}

// The wave's height at a water vertex, flat without a terrain. The mask makes the table repeat
// every 16 vertices: vertex 16 reads the same entry as vertex 0 of the next block, so the waves of
// neighbouring blocks meet at their shared edge, and callers may ask for one vertex past the grid.
float Wave(const CTerrain* terrain, int a, int b) {
  return terrain ? terrain->WaveTable[a & 15][b & 15] : 0.0f;
}

// The cast gives null both for no main camera and for a camera of another class, and either counts
// as above the water.
bool CameraUnderWater() {
  const auto* camera = dynamic_cast<const GameCamera*>(gMainCamera);
  return camera && camera->underwater;
}

// The water's render class: over everything else when seen from below, else with the blended
// world.
constexpr int kUnderWaterClass = 3;
constexpr int kAboveWaterClass = 6;

// Opens a pool batch for a water pass; false (nothing drawn) when the pools are exhausted.
bool BeginWaterBatch(const CTerrainBlock& block, int blendKind, int32_t colourMode) {
  // Nothing has been opened yet when this fails, so the caller can simply return. After a true
  // result the batch stays open until EmitWaterQuads ends it.
  if (!gNRAEffects.BeginBatch()) return false;
  *gNRAEffects.BatchMatrix() = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  CRenderShader* shader = gNRAEffects.Shader();
  shader->SetBlendKind(blendKind);
  shader->rgbgenType = colourMode;
  shader->renderClassOverride = CameraUnderWater() ? kUnderWaterClass : kAboveWaterClass;
  shader->UpdateRenderClass();
  // Culling must stay off: the camera may be below the surface, and the two triangles
  // EmitWaterQuads makes of a quad wind opposite ways, so culling either side would lose half of
  // each quad.
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  // The water is see-through, so it must not write depth that would hide what is drawn behind it
  // later.
  shader->depthWrite = 0;
  SetTerrainFogColor(*shader, block);
  return true;
}

void SetCombineStage(CRenderShaderStages* stage, unsigned texture, GLenum combiner, int texgen) {
  // A stage that could not be had is passed over, and the pass goes on without it.
  if (!stage) return;
  stage->texture0 = texture;
  stage->mode = GL_COMBINE_EXT;
  stage->combiner = combiner;
  stage->texgenType = texgen;
}

// The first cell with water among cells i .. i + step - 1 and j .. j + step - 1.
const sTerrainCell* FirstWaterCell(const CTerrainBlock& block, int i, int j, int step) {
  // Both loops stop at the block's edge, so a step reaching past it looks only at cells that
  // exist. The lowest row wins, then the lowest column.
  for (int a = i; a < std::min(i + step, kCells); ++a) {
    for (int b = j; b < std::min(j + step, kCells); ++b) {
      if (block.Cell(a, b).SecondTexture != 0) return &block.Cell(a, b);
    }
  }
  return nullptr;
}

// The quads of the block's water at the step, each with the level of its first water cell;
// stage 2 (when given) takes that cell's water texture. Closes the element and the batch.
void EmitWaterQuads(CTerrainBlock& block, int step, CRenderShaderStages* textureStage) {
  // A step of zero would keep both loops below from ever advancing.
  if (step < 1) step = 1;
  if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLES)) {
    const int start = gNRAEffects.Cursor();
    // Only whole steps inside the block are drawn, so a step that divides kCells covers it all:
    // with 16 cells, step 4 starts quads at 0, 4, 8 and 12.
    for (int i = 0; i <= kCells - step; i += step) {
      for (int j = 0; j <= kCells - step; j += step) {
        const sTerrainCell* cell = FirstWaterCell(block, i, j, step);
        if (!cell) continue;
        // Stored levels count in fortieths of a height unit: 200 becomes 5.0.
        const float level = cell->WaterLevel * 0.025f;
        if (textureStage) textureStage->texture0 = unsigned(cell->SecondGLName);
        const int corners[6][2] = {{i, j},        {i, j + step}, {i + step, j},
                                   {i, j + step}, {i + step, j}, {i + step, j + step}};
        // Each quad emits six vertices of its own and shares none, because a neighbouring quad may
        // lie at another level. That is why plain sequential indices are enough.
        for (const auto& c : corners) block.EmitWaterVertex(c[0], c[1], level);
      }
    }
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  // Outside the test on purpose: the batch the caller opened has to be closed even when no element
  // could be started.
  gNRAEffects.EndBatch();
}

// Second texture coordinates of a water vertex: the wave's slope perturbs a repeat of four per
// block.
void WaveTexCoords(const CTerrain* terrain, int i, int j, float out[2]) {
  // At i = 8 with a wave of 0.5 here and 0.25 at the next vertex, the first coordinate is 0.25 *
  // 0.4 + 2 = 2.1. The unperturbed part reaches a whole number at the block's far edge, so a
  // repeating texture continues into the next block without a seam.
  const float w = Wave(terrain, i, j);
  out[0] = (w - Wave(terrain, i + 1, j)) * 0.4f + i * 0.25f;
  out[1] = (w - Wave(terrain, i, j + 1)) * 0.4f + j * 0.25f;
}

}  // namespace

// The vertex colour carries the wave's brightness and the depth's alpha. The first stage adds the
// lightmap to it and the second multiplies by the water texture; without room for a second stage
// the water is still drawn, only untextured.
void CTerrainBlock::DrawWaterSurface(int step) {
  if (!BeginWaterBatch(*this, 4, RGBGEN_RGBA_ARRAY)) return;
  SetCombineStage(gNRAEffects.Stager(), GetLightmapTexture(), GL_ADD, TEXGEN_COORDS_SET0);
  CRenderShaderStages* waterStage = gNRAEffects.AllocShaderStager();
  if (waterStage) {
    // The texture is 0 for now, because EmitWaterQuads fills it in from the cells it draws.
    SetCombineStage(waterStage, 0, GL_MODULATE, TEXGEN_COORDS_SET1);
    gNRAEffects.Shader()->AddStages(waterStage);
  }
  EmitWaterQuads(*this, step, waterStage);
}

// Lays the same texture over itself twice, each copy moved by its own transform chain and the two
// multiplied, so the pattern keeps changing instead of merely sliding.
void CTerrainBlock::DrawWaterDetail(int step) {
  if (!BeginWaterBatch(*this, 1, RGBGEN_ONE)) return;
  const unsigned texture =
      gTextureManager && Terrain ? gTextureManager->GetGLName(Terrain->WaterPassTexture) : 0;
  CRenderShaderStages* first = gNRAEffects.Stager();
  SetCombineStage(first, texture, GL_REPLACE, TEXGEN_COORDS_SET1);
  // The pool's stages only borrow the terrain's chains: their reset forgets them.
  if (first && Terrain) first->textureTransforms = Terrain->WaterTransformA;
  CRenderShaderStages* second = gNRAEffects.AllocShaderStager();
  if (second) {
    SetCombineStage(second, texture, GL_MODULATE, TEXGEN_COORDS_SET1);
    if (Terrain) second->textureTransforms = Terrain->WaterTransformB;
    gNRAEffects.Shader()->AddStages(second);
  }
  // No stage is handed over, so the cells' own water textures do not replace the pass texture set
  // above.
  EmitWaterQuads(*this, step, nullptr);
}

void CTerrainBlock::EmitWaterVertex(int i, int j, float level) {
  const float scale = gSceneMainFeel ? gSceneMainFeel->Water_alpha_scale : 5.0f;
  const float bias = gSceneMainFeel ? gSceneMainFeel->Water_alpha_bias : 64.0f;
  // Only the ground lookup is held inside the block; the wave and the texture coordinates take the
  // indices as given. A water vertex stands on every fourth height corner, hence the factor of 4.
  const int li = std::clamp(i, 0, kCells), lj = std::clamp(j, 0, kCells);
  const float w = Wave(Terrain, i, j);
  // Deeper water is more opaque. With the fallback 5 and 64, a depth of 0 gives 64, a depth of 10
  // gives 114, and the alpha is full from about 38; ground 12.8 or more above the level makes the
  // vertex fully transparent.
  const int alpha = ClampByte((level - Height(4 * li, 4 * lj)) * scale + bias);
  // Still water is mid-grey: a wave of 0 gives 128, 1 gives 160 and -1 gives 96.
  const int brightness = ClampByte(w * 32 + 128);
  float wave[2];
  WaveTexCoords(Terrain, i, j, wave);
  gNRAEffects.SetTexCoord0(TerrainLightmapCoord(float(i)), TerrainLightmapCoord(float(j)));
  gNRAEffects.SetTexCoord1(wave[0], wave[1]);
  gNRAEffects.SetColor(brightness / 255.0f, brightness / 255.0f, brightness / 255.0f,
                       alpha / 255.0f);
  // The origin is counted in height corners like 4 * i, so both are scaled together, while the
  // level and wave are already in world units.
  gNRAEffects.AddPosition((4.0f * i + OriginX) * kTerrainUnit, level + w,
                          (4.0f * j + OriginZ) * kTerrainUnit);
}

// ---------------------------------------------------------------------------------------------
// The editor's water

namespace {

// Tables that depend only on a vertex's place in the grid, so one copy serves every block.
struct sWaterGrid {
  // Quad (r, c) over vertices k, k + 1, k + 18, k + 17 (k = r x 17 + c), in order round the quad.
  uint16_t quads[kCells * kCells][4];
  float lightmap[kGrid * kGrid][2];
};

const sWaterGrid& WaterGrid() {
  // Built on the first call and kept for good, so the pointers handed to GL from it stay valid.
  static const sWaterGrid grid = [] {
    sWaterGrid g{};
    for (int r = 0; r < kCells; ++r) {
      for (int c = 0; c < kCells; ++c) {
        const int k = r * kGrid + c;
        uint16_t* q = g.quads[r * kCells + c];
        q[0] = uint16_t(k);
        q[1] = uint16_t(k + 1);
        q[2] = uint16_t(k + kGrid + 1);
        q[3] = uint16_t(k + kGrid);
      }
    }
    for (int r = 0; r < kGrid; ++r) {
      for (int c = 0; c < kGrid; ++c) {
        g.lightmap[r * kGrid + c][0] = TerrainLightmapCoord(float(r));
        g.lightmap[r * kGrid + c][1] = TerrainLightmapCoord(float(c));
      }
    }
    return g;
  }();
  return grid;
}

void DrawWaterQuad(const sWaterGrid& grid, int cell) {
  GLDrawElements(GL_QUADS, 4, GL_UNSIGNED_SHORT, grid.quads[cell]);
}

}  // namespace

// Builds the positions, wave coordinates and colours of the whole grid, then draws only the quads
// of cells with water, either in one pass with two texture units or in two blended passes with
// one.
void DrawTerrainWaterArrays(CTerrainBlock& block, uint32_t lightmap) {
  const sWaterGrid& grid = WaterGrid();
  // Vertices that touch no water cell keep level 0, and no drawn quad uses them.
  float level[kGrid * kGrid] = {};
  for (int r = 0; r < kCells; ++r) {
    for (int c = 0; c < kCells; ++c) {
      const sTerrainCell& cell = block.Cell(r, c);
      if (cell.SecondTexture == 0) continue;
      const float h = cell.WaterLevel * 0.025f;
      // Vertices are shared here, so the last water cell in row order sets a corner's level. Where
      // neighbouring levels differ the surface slopes between them, unlike the separate flat quads
      // of the game's water.
      level[r * kGrid + c] = level[r * kGrid + c + 1] = h;
      level[(r + 1) * kGrid + c] = level[(r + 1) * kGrid + c + 1] = h;
    }
  }
  float positions[kGrid * kGrid][3];
  float waves[kGrid * kGrid][2];
  uint8_t colours[kGrid * kGrid][4];
  for (int r = 0; r < kGrid; ++r) {
    for (int c = 0; c < kGrid; ++c) {
      const int v = r * kGrid + c;
      const float w = Wave(block.Terrain, r, c);
      positions[v][0] = (4.0f * r + block.OriginX) * kTerrainUnit;
      positions[v][1] = level[v] + w;
      positions[v][2] = (4.0f * c + block.OriginZ) * kTerrainUnit;
      WaveTexCoords(block.Terrain, r, c, waves[v]);
      const int b = ClampByte(w * 32 + 128);
      // The grid has one more vertex than cells each way, so the last row and column take the cell
      // before them.
      const sTerrainCell& cell = block.Cell(std::min(r, kCells - 1), std::min(c, kCells - 1));
      const int a = ClampByte((cell.WaterLevel * 0.025f - block.Height(4 * r, 4 * c)) *
                                  gWaterDepthFadeScale +
                              gWaterDepthFadeBias);
      colours[v][0] = colours[v][1] = colours[v][2] = uint8_t(b);
      colours[v][3] = uint8_t(a);
    }
  }

  // This saves server state only. The client arrays enabled below are not covered by it and must
  // be disabled by hand before returning.
  GLPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT |
               GL_CURRENT_BIT | GL_POLYGON_BIT);
  GLDepthMask(false);
  GLDisable(GL_CULL_FACE);
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(0, positions);
  GLuint bound = 0;
  bool any = false;
  auto bindWater = [&](const sTerrainCell& cell, bool repeat) {
    // The flag is needed because 0 is also a possible texture name: without it, a first cell named
    // 0 would match the initial value and never be bound.
    if (any && GLuint(cell.SecondGLName) == bound) return;
    any = true;
    bound = GLuint(cell.SecondGLName);
    GLBindTexture(bound);
    if (repeat) {
      gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
  };
  if (GLHasMultitexture()) {
    GLActiveTexture(GL_TEXTURE0_ARB);
    GLClientActiveTexture(GL_TEXTURE0_ARB);
    GLEnable(GL_TEXTURE_2D);
    GLBindTexture(lightmap);
    GLSetBlendMode(4);
    GLSetTextureEnv(1);
    GLEnableClientState(GL_COLOR_ARRAY);
    GLColorPointerRGBA(colours, 0);
    GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GLTexCoordPointer2(grid.lightmap, 0);
    GLActiveTexture(GL_TEXTURE1_ARB);
    GLClientActiveTexture(GL_TEXTURE1_ARB);
    GLEnable(GL_TEXTURE_2D);
    GLSetTextureEnv(2);
    GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GLTexCoordPointer2(waves, 0);
    for (int cell = 0; cell < kCells * kCells; ++cell) {
      const sTerrainCell& water = block.Cells[cell];
      if (water.SecondTexture == 0) continue;
      bindWater(water, false);
      DrawWaterQuad(grid, cell);
    }
    // Unit 1 is undone first and unit 0 made active again, so that the code after this finds the
    // unit it expects.
    GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GLSetTextureEnv(0);
    GLDisable(GL_TEXTURE_2D);
    GLActiveTexture(GL_TEXTURE0_ARB);
    GLClientActiveTexture(GL_TEXTURE0_ARB);
    GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GLDisableClientState(GL_COLOR_ARRAY);
    GLSetTextureEnv(0);
  } else {
    GLEnable(GL_TEXTURE_2D);
    // No colour array is enabled on this path, so one constant alpha stands in for the depth fade.
    GLColor4(1, 1, 1, 0.3f);
    GLSetBlendMode(4);
    GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GLTexCoordPointer2(waves, 0);
    for (int cell = 0; cell < kCells * kCells; ++cell) {
      const sTerrainCell& water = block.Cells[cell];
      if (water.SecondTexture == 0) continue;
      bindWater(water, true);
      DrawWaterQuad(grid, cell);
    }
    // The second pass blends the lightmap over the same quads; only the texture coordinates
    // change.
    GLTexCoordPointer2(grid.lightmap, 0);
    GLBindTexture(lightmap);
    GLSetBlendMode(3);
    for (int cell = 0; cell < kCells * kCells; ++cell) {
      const sTerrainCell& water = block.Cells[cell];
      if (water.SecondTexture == 0 || water.GetShape() == 1) continue;
      DrawWaterQuad(grid, cell);
    }
    GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLSetBlendMode(0);
  GLPopAttrib();
}
