// A block's drawing passes: the game pass queues the prepared ground and generates the water;
// the editor views draw the ground themselves, in immediate mode or from a display list.
#include "terrain/TerrainDraw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/DynamicLight.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"

namespace {

// Draws one terrain block for a given pass kind. DrawPass culls the block and then picks the
// route: wireframe, lightmap view, multitexture preview, queued render shaders, editable points or
// a display list. DrawPassArrays handles the water behind the same filter and view tests. The
// immediate-mode views walk the cells and take their points from CellPoint, which turns a cell and
// a position inside it into a jittered position, a height and two sets of texture coordinates. The
// display list keeps its recorded geometry until DrawFlags is cleared, so edits of heights must
// clear it.
constexpr int kCells = CTerrainBlock::kCells;
constexpr int kCorners = CTerrainBlock::kCorners;
constexpr int32_t kTerrainFilterBit = 8;

// The filter bit silences the game pass alone; the editor kinds get through whatever
// gRenderDrawFilter holds.
bool FilteredOut(int kind) {
  return kind == RENDER_PASS_GAME && (gRenderDrawFilter & kTerrainFilterBit);
}

// A Rendering setting, or its default without the settings (a section made here would join
// the settings manager).
template <class T>
T Rendering(T CRenderingFeel::*field, T fallback) {
  return gRenderingFeel ? gRenderingFeel->*field : fallback;
}

// Without the debug settings each switch reads as off.
bool Debug(int32_t CGameDebugFeel::*field) { return gGameDebugFeel && gGameDebugFeel->*field; }

// A point of a cell's subdivision grid: a, b in 0..4 units from the cell's (i, j) corner along x
// and z. Positions are in terrain units relative to the block origin.
struct sCellPoint {
  float x, y, z;
  float tile[2];
  float light[2];
};

// Corners are numbered x first, kCorners to a row of z. An offset is a signed byte in 1/128 of a
// terrain unit, so a corner moves by -1 to just under +1 unit on a lattice spaced 4 units: ci = 2
// with offset 64 lands at x = 8.5.
void JitteredCorner(const CTerrainBlock& block, int ci, int cj, float& x, float& z) {
  const int k = ci * kCorners + cj;
  x = 4.0f * ci + block.CornerXOffsets[k] / 128.0f;
  z = 4.0f * cj + block.CornerZOffsets[k] / 128.0f;
}

// Blends the cell's four jittered corners bilinearly for x, z and the tile coordinates. The height
// is not blended: it is read from the block's own height grid, so a subdivided cell shows its
// inner heights. The point a = 2, b = 0 takes half of corner (i, j) and half of corner (i + 1, j).
sCellPoint CellPoint(const CTerrainBlock& block, int i, int j, int a, int b) {
  const float fx = a * 0.25f, fz = b * 0.25f;
  // The weights follow the corner order of kTerrainCornerTexCoords: bit 1 of k steps along x and
  // bit 0 along z. The loop below relies on the same order for the corner positions and the
  // texture set.
  const float w[4] = {(1 - fx) * (1 - fz), (1 - fx) * fz, fx * (1 - fz), fx * fz};
  sCellPoint p{};
  float s = 0, t = 0;
  const sTerrainCell& cell = block.Cell(i, j);
  const float(*set)[2] = kTerrainCornerTexCoords[cell.Flags & 7];
  for (int k = 0; k < 4; ++k) {
    float cx, cz;
    JitteredCorner(block, i + (k >> 1), j + (k & 1), cx, cz);
    p.x += w[k] * cx;
    p.z += w[k] * cz;
    s += w[k] * set[k][0];
    t += w[k] * set[k][1];
  }
  // Each cell spans 4 height samples, so a = 4 in the last cell reads row 64, the block's far
  // edge.
  p.y = block.Height(4 * i + a, 4 * j + b);
  TerrainTileTexCoords(cell, s, t, p.tile);
  // The lightmap coordinates come from the regular lattice, not from the jittered position:
  // shifting a corner does not change which lightmap spot it shows.
  p.light[0] = TerrainLightmapCoord(i + fx);
  p.light[1] = TerrainLightmapCoord(j + fz);
  return p;
}

// The normal is asked for by cell and fraction, so a and b go from quarter steps to 0..1.
void SendNormal(const CTerrainBlock& block, int i, int j, int a, int b) {
  const Vector n = block.GetVertexNormal(i, j, a * 0.25f, b * 0.25f);
  const float v[3] = {n.x, n.y, n.z};
  GLNormal3V(v);
}

// Scales x and z to world units; heights are stored in world units already and pass unchanged.
void SendWorldVertex(const CTerrainBlock& block, const sCellPoint& p) {
  GLVertex3((block.OriginX + p.x) * kTerrainUnit, p.y, (block.OriginZ + p.z) * kTerrainUnit);
}

// What a geometry pass sends with each vertex besides its position.
enum eVertexParts { PART_NONE = 0, PART_NORMAL = 1, PART_TILE = 2, PART_LIGHTMAP = 4 };

// GL attaches the current normal and texture coordinate to a vertex when the vertex is sent, so
// the position must come last. PART_TILE and PART_LIGHTMAP write the same texture coordinate: a
// pass asks for one of them.
void SendPoint(const CTerrainBlock& block, int i, int j, int a, int b, int parts) {
  const sCellPoint p = CellPoint(block, i, j, a, b);
  if (parts & PART_NORMAL) SendNormal(block, i, j, a, b);
  if (parts & PART_TILE) GLTexCoord2V(p.tile);
  if (parts & PART_LIGHTMAP) GLTexCoord2V(p.light);
  SendWorldVertex(block, p);
}

// The corner points (a, b) of a half cell's triangle: shape 2 the one and 3 the other of the
// two the diagonal bit makes.
void HalfCellTriangle(const sTerrainCell& cell, int out[3][2]) {
  static const int kMain[2][3][2] = {{{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {4, 4}, {0, 4}}};
  static const int kOther[2][3][2] = {{{0, 0}, {4, 0}, {0, 4}}, {{4, 0}, {4, 4}, {0, 4}}};
  const auto& pair = cell.DrawingSplitsMainDiagonal() ? kMain : kOther;
  // With the main diagonal, shape 2 gives (0, 0), (4, 0), (4, 4) and shape 3 gives (0, 0), (4, 4),
  // (0, 4). Any shape but 2 takes the second triangle, so the caller tests the shape first.
  std::memcpy(out, pair[cell.GetShape() == 2 ? 0 : 1], sizeof(int) * 6);
}

// A cell as triangle strips along x, one per row of its subdivision, split by its diagonal bit;
// a plain half cell as its one triangle (whole when asked to ignore the shape).
void DrawCellGeometry(const CTerrainBlock& block, int i, int j, int parts, bool wholeHalfCells) {
  const sTerrainCell& cell = block.Cell(i, j);
  const int sub = cell.GetSubdivision();
  const int shape = cell.GetShape();
  // A subdivided half cell does not come here: it is drawn as full strips, like a whole cell.
  if (sub == 0 && (shape == 2 || shape == 3) && !wholeHalfCells) {
    int corners[3][2];
    HalfCellTriangle(cell, corners);
    GLBegin(GL_TRIANGLES);
    for (const auto& c : corners) SendPoint(block, i, j, c[0], c[1], parts);
    GLEnd();
    return;
  }
  // Subdivision 0, 1 and 2 give steps of 4, 2 and 1 units, that is 1, 2 and 4 strips for the cell.
  const int step = 4 >> sub;
  const bool main = cell.DrawingSplitsMainDiagonal();
  // For a = 0 and step 4 on the main diagonal the strip runs (4, 0), (0, 0), (4, 4), (0, 4). Its
  // two triangles share the edge (0, 0) to (4, 4). With the pair swapped they share (4, 0) to (0,
  // 4).
  for (int a = 0; a < 4; a += step) {
    GLBegin(GL_TRIANGLE_STRIP);
    for (int b = 0; b <= 4; b += step) {
      // The first pair's order decides which diagonal the strip's quads take.
      const int first = main ? a + step : a, second = main ? a : a + step;
      SendPoint(block, i, j, first, b, parts);
      SendPoint(block, i, j, second, b, parts);
    }
    GLEnd();
  }
}

// Neighbouring cells often share a texture, so a bind is sent just where the name changes from the
// last drawn cell. Cells of shape 1 draw nothing and leave the bound name as it is.
void DrawLitTexturedGeometry(const CTerrainBlock& block) {
  GLuint bound = 0;
  bool any = false;
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      const sTerrainCell& cell = block.Cell(i, j);
      if (cell.GetShape() == 1) continue;
      // The any flag forces the first bind: a first cell whose name is 0 would otherwise match the
      // initial value of bound and keep whatever texture the caller had.
      if (!any || GLuint(cell.BaseGLName) != bound) {
        bound = GLuint(cell.BaseGLName);
        any = true;
        GLBindTexture(bound);
      }
      DrawCellGeometry(block, i, j, PART_NORMAL | PART_TILE, false);
    }
  }
}

void DrawLightmapOnlyGeometry(const CTerrainBlock& block) {
  GLColor3(1, 1, 1);
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      if (block.Cell(i, j).GetShape() == 1) continue;
      // Half cells are drawn whole here, so the lightmap shows over the full square of the cell.
      DrawCellGeometry(block, i, j, PART_LIGHTMAP, true);
    }
  }
}

// Corner k unpacks to (a, b) with bit 1 along x and bit 0 along z, so k = 2 is (4, 0). Unit 0 gets
// the lightmap coordinates and unit 1 the tile's, matching the textures DrawMultiTexturePreview
// binds.
void SendMultiTextureCorner(const CTerrainBlock& block, int i, int j, int k) {
  const sCellPoint p = CellPoint(block, i, j, (k >> 1) * 4, (k & 1) * 4);
  GLMultiTexCoord2V(GL_TEXTURE0_ARB, p.light);
  GLMultiTexCoord2V(GL_TEXTURE1_ARB, p.tile);
  SendNormal(block, i, j, (k >> 1) * 4, (k & 1) * 4);
  SendWorldVertex(block, p);
}

// Draws each cell from its four corners alone, so subdivision does not show. Without multitexture
// support nothing is drawn and no state is touched.
void DrawMultiTexturePreview(const CTerrainBlock& block) {
  if (!GLHasMultitexture()) return;
  GLSetBlendMode(0);
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(block.GetLightmapTexture());
  GLSetTextureEnv(1);
  // Unit 1 stays active from here through the cell loop, which is what makes the loop's binds
  // change the tile texture and leave the lightmap on unit 0.
  GLActiveTexture(GL_TEXTURE1_ARB);
  GLEnable(GL_TEXTURE_2D);
  GLSetTextureEnv(2);
  GLEnable(GL_LIGHTING);
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      const sTerrainCell& cell = block.Cell(i, j);
      GLBindTexture(GLuint(cell.BaseGLName));
      // Corner numbers 0 (i, j), 1 (i, j + 1), 2 (i + 1, j), 3 (i + 1, j + 1).
      static const int kMainSplit[2][3] = {{0, 2, 3}, {0, 3, 1}};
      static const int kOtherSplit[2][3] = {{0, 2, 1}, {2, 3, 1}};
      const auto& split = cell.DrawingSplitsMainDiagonal() ? kMainSplit : kOtherSplit;
      const int shape = cell.GetShape();
      GLBegin(GL_TRIANGLES);
      for (int tri = 0; tri < 2; ++tri) {
        // Shape 2 keeps the first triangle of the split and shape 3 the second, the same halves
        // HalfCellTriangle picks.
        if ((shape == 2 && tri == 1) || (shape == 3 && tri == 0)) continue;
        for (int k : split[tri]) SendMultiTextureCorner(block, i, j, k);
      }
      GLEnd();
    }
  }
  // Unit 1 is switched off first and unit 0 last, which leaves unit 0 active for code that binds
  // textures without choosing a unit.
  GLDisable(GL_LIGHTING);
  GLSetTextureEnv(0);
  GLDisable(GL_TEXTURE_2D);
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLSetTextureEnv(0);
  GLDisable(GL_TEXTURE_2D);
}

// Wireframe and editable vertices draw inside a matrix scaled to world units and moved to the
// block origin, so their points are in terrain units relative to the origin.
void PushBlockMatrix(const CTerrainBlock& block) {
  // GL applies the last matrix call to a vertex first: the point is moved by the origin in terrain
  // units and then scaled, giving the same world position as SendWorldVertex. Each caller pops the
  // matrix when done.
  GLPushMatrix();
  GLScale(kTerrainUnit, 1, kTerrainUnit);
  GLTranslate(block.OriginX, 0, block.OriginZ);
}

void SendLocalVertex(const sCellPoint& p, bool heightColours) {
  if (heightColours) {
    const Vector c = TerrainHeightColor(p.y);
    GLColor4(c.x, c.y, c.z, c.w);
  }
  GLVertex3(p.x, p.y, p.z);
}

// One subdivided cell is enough to switch the whole block's wireframe from lattice lines to cell
// by cell outlines.
bool AnyCellSubdivided(const CTerrainBlock& block) {
  for (const sTerrainCell& cell : block.Cells) {
    if (cell.GetSubdivision() != 0) return true;
  }
  return false;
}

// A block without subdivision is drawn as long strips along its 17 x 17 corners, so an edge shared
// by two cells is sent once. As soon as a cell is subdivided, each cell draws its own lines and
// shared edges are sent twice.
void DrawWireframe(const CTerrainBlock& block, bool heightColours) {
  PushBlockMatrix(block);
  if (!AnyCellSubdivided(block)) {
    bool marked[kCorners][kCorners] = {};
    for (int i = 0; i < kCells; ++i) {
      for (int j = 0; j < kCells; ++j) {
        if (block.Cell(i, j).GetShape() == 1) continue;
        // A corner counts as soon as one cell around it is drawn, so the border of a gap left by
        // shape 1 cells keeps its lines.
        marked[i][j] = marked[i + 1][j] = marked[i][j + 1] = marked[i + 1][j + 1] = true;
      }
    }
    auto corner = [&](int ci, int cj) {
      // Corner 16 has no cell of its own: it is taken as the far side of cell 15, with (16 - 15) *
      // 4 = 4 as the position inside it.
      const int i = ci < kCells ? ci : kCells - 1, j = cj < kCells ? cj : kCells - 1;
      return CellPoint(block, i, j, (ci - i) * 4, (cj - j) * 4);
    };
    // Along each lattice row, then along each column; a strip ends at an unmarked corner.
    for (int pass = 0; pass < 2; ++pass) {
      for (int u = 0; u < kCorners; ++u) {
        bool open = false;
        for (int v = 0; v < kCorners; ++v) {
          const int ci = pass == 0 ? u : v, cj = pass == 0 ? v : u;
          if (!marked[ci][cj]) {
            if (open) GLEnd();
            open = false;
            continue;
          }
          // The strip opens at the first marked corner and again after each gap, so begin and end
          // stay paired even when a line has no marked corner.
          if (!open) GLBegin(GL_LINE_STRIP);
          open = true;
          SendLocalVertex(corner(ci, cj), heightColours);
        }
        if (open) GLEnd();
      }
    }
  } else {
    GLColor3(1, 0, 0);
    for (int i = 0; i < kCells; ++i) {
      for (int j = 0; j < kCells; ++j) {
        const sTerrainCell& cell = block.Cell(i, j);
        if (cell.GetShape() == 1) continue;
        const int sub = cell.GetSubdivision();
        if (sub == 0) {
          GLBegin(GL_LINE_LOOP);
          static const int kOutline[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
          for (const auto& c : kOutline)
            SendLocalVertex(CellPoint(block, i, j, c[0], c[1]), heightColours);
          GLEnd();
          continue;
        }
        const int step = 4 >> sub;
        // The first pass holds x and runs along z, the second the reverse. Step 2 gives three
        // lines each way, the cell's borders included.
        for (int pass = 0; pass < 2; ++pass) {
          for (int u = 0; u <= 4; u += step) {
            GLBegin(GL_LINE_STRIP);
            for (int v = 0; v <= 4; v += step) {
              SendLocalVertex(CellPoint(block, i, j, pass == 0 ? u : v, pass == 0 ? v : u),
                              heightColours);
            }
            GLEnd();
          }
        }
      }
    }
  }
  GLPopMatrix();
}

// Draws the editable points with a selection name each, so the same code serves display and
// picking. The names and the Selection bits must agree with the row and column order used here.
void DrawEditableVertices(const CTerrainBlock& block) {
  PushBlockMatrix(block);
  GLPointSize(Rendering(&CRenderingFeel::Terrain_vertices_size, 2.0f));
  GLSetBlendMode(4);
  // Without the depth test, points behind hills stay visible and can be picked.
  GLDepthTest(false);
  int colour = -1;  // 0 plain, 1 selected: re-sent only when it changes
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const sTerrainCell& cell = block.Cell(i, j);
      const int step = 4 >> cell.GetSubdivision();
      // Rows and columns stop before 4: points on the far edges belong to the next cell, which has
      // them at 0.
      for (int row = 0; row < 4; row += step) {
        for (int column = 0; column < 4; column += step) {
          if (!IsEditableVertexDrawn(block, i, j, row, column)) continue;
          // The upper part of the name is the block number plus one, so block (0, 0) does not give
          // 0 there; the lower 16 bits are the local x and z. Block (1, 2) with local point (13,
          // 8) gives 259 * 65536 + 3336 = 16977160.
          GLLoadName(GLuint(((block.bx * 256 + block.bz + 1) << 16) + (4 * i + row) * 256 +
                            (4 * j + column)));
          // Selection numbers its points five to a column step, as CTerrain::SelectVertex does:
          // row 1, column 2 is bit 11.
          const int selected = (cell.Selection >> (row + 5 * column)) & 1;
          if (selected != colour) {
            colour = selected;
            const Vector c =
                selected ? Rendering(&CRenderingFeel::Selected_terrain_vertices_color,
                                     Vector(1, 1, 1, 1))
                         : Rendering(&CRenderingFeel::Terrain_vertices_color, Vector(1, 0, 0, 1));
            GLColor4(c.x, c.y, c.z, c.w);
          }
          // Points go one by one: a selection name cannot change inside a begin-end pair.
          const sCellPoint p = CellPoint(block, i, j, row, column);
          GLBegin(GL_POINTS);
          GLVertex3(p.x, p.y, p.z);
          GLEnd();
        }
      }
    }
  }
  GLDepthTest(true);
  GLSetBlendMode(0);
  GLPointSize(1);
  GLPopMatrix();
}

// Shows the sector's marks, 32 x 32 to a block, as small crosses with an upright line whose length
// grows with the mark. Marks of 0 are left out.
void DrawMarksOverlay(const CTerrainBlock& block) {
  const sFsmSector* sector = block.Slot ? block.Slot->Sector : nullptr;
  // BeginBatch is tested last so that no batch is opened when there is nothing to draw; once it
  // succeeds, EndBatch below must run, even if the element cannot begin.
  if (!sector || !sTerrainBlockSlot::SectorMark || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  CRenderShader* shader = gNRAEffects.Shader();
  shader->stages = nullptr;
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  if (gNRAEffects.BeginElement(PRIMITIVE_LINES)) {
    const int start = gNRAEffects.Cursor();
    for (int cx = 0; cx < 32; ++cx) {
      for (int cz = 0; cz < 32; ++cz) {
        const int m = sTerrainBlockSlot::SectorMark(sector, cx, cz);
        if (m == 0) continue;
        const float blue = m > 1 ? 0.7f : 0.5f;
        // Marks lie 5 world units apart, counted from the grid's start: block 1, mark 2 stands at
        // (32 + 2) * 5 = 170.
        const float x = float(block.bx * 32 + cx) * 5, z = float(block.bz * 32 + cz) * 5;
        // Six points make three separate lines: along x, upright from height 5 to m + 6, and along
        // z.
        const float lines[6][3] = {{x - 1, 5, z}, {x + 1, 5, z},         {x, 5, z},
                                   {x, float(m) + 6, z}, {x, 5, z - 1}, {x, 5, z + 1}};
        for (const auto& v : lines) {
          gNRAEffects.SetColor(0.4f, 0, blue, 1);
          gNRAEffects.AddPosition(v[0], v[1], v[2]);
        }
      }
    }
    // The count is taken from the cursor because it depends on how many marks were not 0.
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}

// The game's lights are gathered over black ambient, unlike the display-list view, which starts
// from the scene's ambient colour.
void CollectTerrainLights(const CTerrainBlock& block) {
  if (!block.Slot) return;
  CLightList lights;
  const float black[4] = {0, 0, 0, 1};
  lights.SetAmbient(black);
  const sTerrainBlockSlot& slot = *block.Slot;
  lights.CollectForTerrainB(slot.HeightBox.min, slot.HeightBox.max, slot.Lights.data,
                            slot.Lights.count);
}

void CountGameFrame(const CTerrainBlock& block) {
  // 512 is two triangles for each of the 16 x 16 cells. It is added as a fixed figure, whatever
  // the shapes and subdivisions.
  gRenderStatistics.Counters[RENDER_COUNTER_TERRAIN_TRIANGLES] += 512;
  gRenderStatistics.CountBind(block.GetLightmapTexture());
  CollectTerrainLights(block);
}

void DrawFromDisplayList(CTerrainBlock& block, int kind) {
  GLSetBlendMode(0);
  // Bit 0 of DrawFlags says the list matches the block. CTerrain::SetVertexHeight zeroes the
  // flags, so the next draw records the geometry anew; a change that leaves the bit set does not
  // show here.
  if (!(block.DrawFlags & 1u)) {
    block.DrawFlags |= 1u;
    GLBeginDisplayList(block.DisplayList);
    // Texturing is switched on and off inside the list, so both calls of it below are textured
    // without setting it themselves.
    GLEnable(GL_TEXTURE_2D);
    DrawLitTexturedGeometry(block);
    GLDisable(GL_TEXTURE_2D);
    GLEndList();
  }
  // Kind 3 shows the texture unlit under constant white. Other kinds gather the block's lights
  // first and turn lighting on just around the list.
  if (kind == 3) {
    GLColor3(1, 1, 1);
    GLCallList(block.DisplayList);
  } else {
    if (block.Slot) {
      CLightList lights;
      const Vector ambient =
          gSceneMainFeel ? gSceneMainFeel->Scene_ambient_color : Vector(0.2f, 0.2f, 0.2f, 1);
      const float color[4] = {ambient.x, ambient.y, ambient.z, ambient.w};
      lights.SetAmbient(color);
      const sTerrainBlockSlot& slot = *block.Slot;
      lights.CollectForTerrainA(slot.HeightBox.min, slot.HeightBox.max, slot.Lights.data,
                                slot.Lights.count);
    }
    GLEnable(GL_LIGHTING);
    GLCallList(block.DisplayList);
    GLDisable(GL_LIGHTING);
  }
  GLSetBlendMode(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

const float kTerrainCornerTexCoords[8][4][2] = {
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
    {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
    {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
    {{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
};

void TerrainTileTexCoords(const sTerrainCell& cell, float s, float t, float out[2]) {
  // A size of 0 or less counts as 1, which avoids dividing by zero.
  const float size = cell.TextureSize > 0 ? float(cell.TextureSize) : 1.0f;
  // The high nibble of the position counts cells along s and the low one along t. With size 4 and
  // position 0x21, the point (1, 0) gives (2 + 1) / 4 = 0.75 and (1 + 0) / 4 = 0.25.
  out[0] = (float(cell.TexturePosition >> 4) + s) / size;
  out[1] = (float(cell.TexturePosition & 15) + t) / size;
}

void TerrainCornerTileTexCoords(const sTerrainCell& cell, int k, float out[2]) {
  const float* st = kTerrainCornerTexCoords[cell.Flags & 7][k & 3];
  TerrainTileTexCoords(cell, st[0], st[1], out);
}

// Undoes the cell's mirror and rotation to find how far the cell lies from the texture's origin
// along i and j. Indices outside the block, textures of one cell and origins outside the block
// leave i and j as they were.
void TransformTerrainCellCoords(const CTerrainBlock& block, int& i, int& j) {
  if (i < 0 || i >= kCells || j < 0 || j >= kCells) return;
  const sTerrainCell& cell = block.Cell(i, j);
  const int size = cell.TextureSize;
  if (size <= 1) return;
  const int low = cell.TexturePosition & 15, high = cell.TexturePosition >> 4;
  // A position outside its own texture is a broken record: the cell stands for itself.
  if (low >= size || high >= size) return;
  // The mirror is applied before the turns, and swapping them would give another cell. With size
  // 4, position 0x21 and flags 1, e = 1 and f = 2 become e = 2 and f = 2 after one turn, so cell
  // (5, 7) leads to (3, 5).
  int e = (cell.Flags & 4) ? size - low - 1 : low;
  int f = high;
  for (int turn = cell.Flags & 3; turn > 0; --turn) {
    const int turned = size - e - 1;
    e = f;
    f = turned;
  }
  const int oi = i - e, oj = j - f;
  if (oi < 0 || oi >= kCells || oj < 0 || oj >= kCells) return;
  i = oi;
  j = oj;
}

Vector TerrainHeightColor(float height) {
  const float upper = Rendering(&CRenderingFeel::Terrain_upper_height, 300.0f);
  const float lower = Rendering(&CRenderingFeel::Terrain_lower_height, -200.0f);
  const Vector upperColor =
      Rendering(&CRenderingFeel::Terrain_upper_wireframe_color, Vector(0.7f, 0, 0, 1));
  const Vector middleColor =
      Rendering(&CRenderingFeel::Terrain_middle_wireframe_color, Vector(0.8f, 0.8f, 0, 1));
  const Vector lowerColor =
      Rendering(&CRenderingFeel::Terrain_lower_wireframe_color, Vector(0.2f, 0.4f, 0.2f, 1));
  // Equal bounds make every height either above or at most the bound.
  const float t = upper != lower ? (height - lower) / (upper - lower) : (height > upper ? 2.0f : 0.0f);
  auto mix = [](const Vector& a, float wa, const Vector& b, float wb) {
    return Vector(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                  a.w * wa + b.w * wb);
  };
  // The middle colour sits halfway. With the default range of -200 to 300, height 50 gives t = 0.5
  // and the pure middle colour, and height 175 gives t = 0.75, half middle and half upper. Beyond
  // the range the end colours hold.
  if (t > 1) return upperColor;
  if (t > 0.5f) return mix(middleColor, 2 - 2 * t, upperColor, 2 * t - 1);
  if (t > 0) return mix(lowerColor, 1 - 2 * t, middleColor, 2 * t);
  return lowerColor;
}

// Cell corners and inner points pass at once; just the points along the near edges depend on the
// neighbour before.
bool IsEditableVertexDrawn(const CTerrainBlock& block, int i, int j, int row, int column) {
  if (row == 0 && column == 0) return true;
  // On an edge shared with the cell before: drawn where that cell draws no point of its own.
  auto sharedEdge = [&](int ni, int nj, int along) {
    // At the block's own near edge there is no neighbour to compare with in this block, so points
    // between the cell corners are left out there.
    if (ni < 0 || nj < 0) return false;
    const int own = block.Cell(i, j).GetSubdivision();
    const int other = block.Cell(ni, nj).GetSubdivision();
    // An edge point is drawn when the neighbour is split equally or more finely. Beside a coarser
    // neighbour it is left out: with own 2 and other 1, the points at 1, 2 and 3 all fail.
    if (other == own) return true;
    // The midpoint of a step-1 neighbour's edge is left to a step-2 cell after it.
    return other == 2 && own == 1 && along == 2;
  };
  if (row == 0) return sharedEdge(i - 1, j, column);
  if (column == 0) return sharedEdge(i, j - 1, row);
  return true;
}

// A block without a slot counts as out of view, so code behind this test may use Slot without
// checking it again.
bool IsTerrainBlockInView(const CTerrainBlock& block) {
  return block.Slot && block.Slot->HeightBox.IsInFrustum();
}

uint32_t CTerrainBlock::GetLightmapTexture() const { return Lightmap ? Lightmap->GLTexture : 0; }

// Returns false just when the block is out of view. A pass stopped by the filter still returns
// true, since the filter is tested before the view.
bool CTerrainBlock::DrawPass(int kind) {
  if (FilteredOut(kind)) return true;
  if (!IsTerrainBlockInView(*this)) return false;
  if (Debug(&CGameDebugFeel::Display_terrain_bounding_boxes)) {
    GLColor3(1, 1, 0);
    DrawBoxGizmo(Slot->HeightBox.min, Slot->HeightBox.max);
    GLColor3(1, 0, 1);
    DrawBoxGizmo(Slot->ObjectBox.min, Slot->ObjectBox.max);
  }
  switch (kind) {
    case 0: {
      const Vector c =
          Rendering(&CRenderingFeel::Terrain_wireframe_color, Vector(0.8f, 0.8f, 0.9f, 1));
      GLColor4(c.x, c.y, c.z, c.w);
      DrawWireframe(*this, true);
      break;
    }
    case 6:
      GLBindTexture(GetLightmapTexture());
      GLEnable(GL_TEXTURE_2D);
      DrawLightmapOnlyGeometry(*this);
      GLDisable(GL_TEXTURE_2D);
      break;
    case 7:
      CountGameFrame(*this);
      DrawMultiTexturePreview(*this);
      break;
    case RENDER_PASS_GAME: {
      CountGameFrame(*this);
      if (Debug(&CGameDebugFeel::Display_marks_map)) DrawMarksOverlay(*this);
      // Without prepared render data the ground is not queued, though the frame counters and
      // lights above have been updated. Detail shaders are asked for within 150 units of the
      // camera by default.
      if (RenderVertexData) {
        const bool detail =
            Rendering(&CRenderingFeel::Detail_textures, 1) != 0 &&
            GetCameraDistance() < Rendering(&CRenderingFeel::Detail_textures_distance, 150.0f);
        gRenderQueue.AddList(RenderShaders, detail);
      }
      break;
    }
    case RENDER_PASS_TERRAIN_OVERLAY:
      DrawEditableVertices(*this);
      break;
    default:
      DrawFromDisplayList(*this, kind);
      break;
  }
  return true;
}

// The checks that need no view test come first. The water requires a lightmap in any pass, but
// HasWater is tested for the game pass alone.
void CTerrainBlock::DrawPassArrays(int kind) {
  if (FilteredOut(kind)) return;
  const uint32_t lightmap = GetLightmapTexture();
  if (!Lightmap) return;
  if (kind == RENDER_PASS_GAME && !HasWater) return;
  if (!IsTerrainBlockInView(*this)) return;
  if (kind != RENDER_PASS_GAME) {
    DrawTerrainWaterArrays(*this, lightmap);
    return;
  }
  const bool detail = Rendering(&CRenderingFeel::Water_detail, 1) != 0;
  // The water detail setting picks the finer step of 2 and also gates the extra layer below, so
  // DrawWaterDetail runs at step 2 and near the camera, within 300 units by default.
  const int step = detail ? 2 : 4;
  DrawWaterSurface(step);
  if (Terrain && Terrain->WaterPassTexture != 0 && detail &&
      GetCameraDistance() < Rendering(&CRenderingFeel::Detail_water_distance, 300.0f)) {
    DrawWaterDetail(step);
  }
}
