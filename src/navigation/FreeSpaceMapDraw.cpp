// The free-space map's drawing: the debug views of its geometry, and the ground decal, the texture
// shadow a character's drawing lays on the map's floor triangles under it.
#include <algorithm>

#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"

namespace {

// Turns the map's data into GL drawing in two separate ways. The debug view either walks the
// visible columns to their leaves, and from there to the triangles those leaves list, or runs
// straight through the triangle arrays. The ground decal walks the columns under an object's box
// instead, picks one floor leaf in a column and sends its triangles to the shared effects batch as
// shadow-textured geometry. It relies on the map's visit marks, so a round of marks has to be
// begun before the walk.
const float kKindColours[5][3] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}};

// A kind outside 1 to 4 takes entry 0, white, so an odd value read from a file cannot index past
// the table.
const float* KindColour(int kind) { return kKindColours[kind >= 1 && kind <= 4 ? kind : 0]; }

// Calls f(column x, column z, cell) for every non-empty column whose full-height box is in view.
template <class F>
void ForEachColumnInView(const CFreeSpaceMap& map, F f) {
  const float size = CFreeSpaceMap::kCellSize;
  for (int sx = 0; sx < CFreeSpaceMap::kSectors; ++sx) {
    for (int sz = 0; sz < CFreeSpaceMap::kSectors; ++sz) {
      const sFsmSector* sector = map.GetSector(sx, sz);
      if (!sector) continue;
      for (int c = 0; c < sFsmSector::kColumns; ++c) {
        const sFsmCell& cell = sector->Cells[c];
        if (cell.count <= 0) continue;
        // Cells run along z first: c = 70 is 2 * 32 + 6, so the column is 2 along x and 6 along z
        // from the sector's corner.
        const int x = sx * CFreeSpaceMap::kSectorColumns + c / 32;
        const int z = sz * CFreeSpaceMap::kSectorColumns + c % 32;
        const CBoundingBox column(CVector3(x * size, -5120, z * size),
                                  CVector3(x * size + size, 5120, z * size + size));
        if (column.IsInFrustum()) f(x, z, cell);
      }
    }
  }
}

}  // namespace

// Without the surface setting the leaf boxes are drawn. With it, the precise setting chooses
// between clipped leaf triangles and the whole triangle list. A missing settings object counts as
// its setting being off.
void CFreeSpaceMap::DebugDraw(int pass) {
  const float size = kCellSize;
  const bool surface = gRenderingFeel && gRenderingFeel->Show_freespacemap_surface;
  if (!surface) {
    // The leaf boxes, unfilled.
    ForEachColumnInView(*this, [&](int x, int z, const sFsmCell& cell) {
      for (int l = 0; l < cell.count; ++l) {
        // Summed in 64 bits, so a huge first cannot wrap round and pass the range test.
        const int64_t n = int64_t(cell.first) + l;
        if (n < 0 || n >= Leaves.count) break;
        const sFsmLeaf& leaf = Leaves.data[n];
        // Stored heights are offset by kHeightBias, which is taken off before scaling. The top
        // cell is inclusive, hence the + 1: a leaf whose bottom equals its top is still one cell
        // tall.
        DrawBoxGizmo(Vector(x * size, (leaf.bottom - kHeightBias) * size, z * size, 1),
                     Vector(x * size + size, (leaf.top + 1 - kHeightBias) * size, z * size + size,
                            1));
      }
    });
    return;
  }
  auto corners = [&](int n) -> const sFsmTriangle* {
    return n >= 0 && n < TriangleList.Triangles.count ? &TriangleList.Triangles.data[n] : nullptr;
  };
  if (gGameDebugFeel && gGameDebugFeel->Display_precise_areamap_surface) {
    // Each leaf's triangles clipped to the leaf's cells.
    ForEachColumnInView(*this, [&](int x, int z, const sFsmCell& cell) {
      // GL keeps points where the plane equation is not negative, so planes 0 and 1 together keep
      // x from 0.1 before the column to 0.1 past it. The margin spares triangles lying exactly on
      // a cell's face.
      GLEnableClipPlane(0, Vector(1, 0, 0, -(x * size - 0.1f)));
      GLEnableClipPlane(1, Vector(-1, 0, 0, x * size + size + 0.1f));
      GLEnableClipPlane(2, Vector(0, 0, 1, -(z * size - 0.1f)));
      GLEnableClipPlane(3, Vector(0, 0, -1, z * size + size + 0.1f));
      for (int l = 0; l < cell.count; ++l) {
        const int64_t leafNumber = int64_t(cell.first) + l;
        if (leafNumber < 0 || leafNumber >= Leaves.count) break;
        const sFsmLeaf& leaf = Leaves.data[leafNumber];
        // Only the height planes change from leaf to leaf; the four side planes hold for the whole
        // column.
        GLEnableClipPlane(4, Vector(0, 1, 0, -((leaf.bottom - kHeightBias) * size - 0.1f)));
        GLEnableClipPlane(5, Vector(0, -1, 0, (leaf.top + 1 - kHeightBias) * size + 0.1f));
        GLDisable(GL_CULL_FACE);
        GLColor3(0, 0, 0.5f);
        GLBegin(GL_TRIANGLES);
        for (int i = 0; i < leaf.count; ++i)
          if (const sFsmTriangle* t = corners(Indices.data[leaf.first + i])) {
            GLVertex3V(t->a);
            GLVertex3V(t->b);
            GLVertex3V(t->c);
          }
        GLEnd();
        GLColor3(0, 0, 1);
        // One unbroken strip through all the corners, so lines also join one triangle to the next.
        // It is raised by 0.1 to stay clear of the fill.
        GLBegin(GL_LINE_STRIP);
        const sFsmTriangle* first = nullptr;
        for (int i = 0; i < leaf.count; ++i) {
          const sFsmTriangle* t = corners(Indices.data[leaf.first + i]);
          if (!t) continue;
          if (!first) first = t;
          for (const float* p : {t->a, t->b, t->c}) GLVertex3(p[0], p[1] + 0.1f, p[2]);
        }
        // Returning to the first triangle closes the strip: a lone triangle gives a b c a b c,
        // which includes the edge from c to a.
        if (first)
          for (const float* p : {first->a, first->b, first->c}) GLVertex3(p[0], p[1] + 0.1f, p[2]);
        GLEnd();
        GLEnable(GL_CULL_FACE);
      }
      // Off before the next column's view test, which would read them as the view's planes.
      for (int i = 0; i < 6; ++i) GLDisableClipPlane(i);
    });
    return;
  }
  // All triangles, in runs of one kind, filled in the kind's colour and then outlined.
  const int count = TriangleList.Triangles.count;
  // The loops below read Infos at triangle numbers, so there must be at least as many infos as
  // triangles.
  if (count == 0 || TriangleList.Infos.count < count) return;
  GLDisable(GL_CULL_FACE);
  for (int outline = 0; outline < 2; ++outline) {
    if (outline) {
      GLPolygonMode(GL_LINE);
      GLColor3(0.1f, 0.1f, 0.1f);
    }
    // Kinds 1, 1, 2 give the runs 0 to 1 and 2 to 2. A run holds at least its own start, so the
    // loop always advances.
    for (int start = 0; start < count;) {
      const int kind = TriangleList.Infos.data[start].kind;
      int end = start;
      while (end < count && TriangleList.Infos.data[end].kind == kind) ++end;
      if (!outline) GLColor3V(KindColour(kind));
      GLBegin(GL_TRIANGLES);
      for (int n = start; n < end; ++n) {
        const sFsmTriangle& t = TriangleList.Triangles.data[n];
        GLVertex3V(t.a);
        GLVertex3V(t.b);
        GLVertex3V(t.c);
      }
      GLEnd();
      start = end;
    }
  }
  // Both states were changed above and would otherwise carry over into later drawing.
  GLPolygonMode(GL_FILL);
  GLEnable(GL_CULL_FACE);
  gRenderStatistics.AddTriangles(count);
}

void CFreeSpaceMap::DrawGroundDecal(CBaseObject* object) {
  // BeginBatch comes last, so a batch is opened only when the other conditions hold; from there on
  // the code always reaches EndBatch.
  if (!object || !CFsmSceneObjects::Installed || !gNRAEffects.IsAllocated() ||
      !gNRAEffects.BeginBatch())
    return;
  sFsmGroundDecal decal;
  CFsmSceneObjects::Installed->DescribeGroundDecal(object, decal);
  const float strength = decal.Strength;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  shader->SetBlendKind(4);
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(TEXTURE_SLOT_SHADOW) : 0;
  }
  if (gSceneMainFeel && gSceneMainFeel->Fog_mode != 0)
    shader->SetConstantColor(&gSceneMainFeel->Fog_color.x);

  const CBoundingBox& box = decal.Box;
  const int x0 = CellX(box.min.x), x1 = CellX(box.max.x);
  const int z0 = CellZ(box.min.z), z1 = CellZ(box.max.z);
  const int limit = CellY(box.max.y);
  // Triangles reaching above this height are left out: for a box from 0 to 2, one with a corner at
  // 1.2 gets no shadow.
  const float middle = (box.min.y + box.max.y) / 2;
  const float cx = decal.CentreX, cz = decal.CentreZ;
  if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLES)) {
    gNRAEffects.Element()->indices = nullptr;
    // Starts a fresh round of marks. A triangle can be listed by several columns, and blending it
    // twice would darken the shadow there.
    BeginVisit();
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) {
        const sFsmCell* column = GetColumn(x, z);
        if (!column) continue;
        // The leaf with the greatest bottom below the limit.
        const sFsmLeaf* floor = nullptr;
        for (int l = 0; l < column->count; ++l) {
          const int64_t n = int64_t(column->first) + l;
          if (n < 0 || n >= Leaves.count) break;
          const sFsmLeaf& leaf = Leaves.data[n];
          // With a limit of 10 and bottoms 2, 7 and 12, the leaf at 7 wins. On equal bottoms the
          // earlier leaf stays.
          if (leaf.bottom < limit && (!floor || leaf.bottom > floor->bottom)) floor = &leaf;
        }
        if (!floor) continue;
        for (int i = 0; i < floor->count; ++i) {
          const int64_t e = int64_t(floor->first) + i;
          if (e < 0 || e >= Indices.count) break;
          const int n = Indices.data[e];
          if (n < 0 || n >= TriangleList.Triangles.count || n >= TriangleList.Infos.count ||
              IsVisited(n))
            continue;
          // Marked before the tests below, so a rejected triangle is not tested again from another
          // column.
          MarkVisited(n);
          const sFsmTriangleInfo& info = TriangleList.Infos.data[n];
          const sFsmTriangle& t = TriangleList.Triangles.data[n];
          // A negative ny means the triangle faces downwards, like a ceiling.
          if (info.ny < 0 || std::max({t.a[1], t.b[1], t.c[1]}) > middle) continue;
          for (const float* p : {t.a, t.b, t.c}) {
            // Shifted along the normal so the decal does not fight with the floor for depth.
            const float px = p[0] + info.nx * 0.1f, py = p[1] + info.ny * 0.1f,
                        pz = p[2] + info.nz * 0.1f;
            gNRAEffects.SetColor(1, 1, 1, strength);
            // The texture is projected straight down over a 10 by 10 square: the centre maps to
            // 0.5, and a point 5 units further along x to 5 * 0.1 + 0.5 = 1.
            gNRAEffects.SetTexCoord0((px - cx) * 0.1f + 0.5f, (pz - cz) * 0.1f + 0.5f);
            gNRAEffects.AddPosition(px, py, pz);
          }
        }
      }
    }
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
