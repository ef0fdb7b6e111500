// The game's ground of a block: one vertex data with a quad per full cell (one quad for a flat
// area under one multi-cell texture), welded and prepared once, and a render shader per ground
// texture that the block queues every frame. Also the static water mesh and two helpers nothing
// in the game calls.
#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/Console.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/IndexList.h"
#include "render/MaterialShader.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "render/TextureTransform.h"
#include "render/TextureUpload.h"
#include "render/VertexData.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDraw.h"

namespace {

constexpr int kCells = CTerrainBlock::kCells;
// Corner offsets are stored in 128ths of a terrain unit, so a stored 64 moves a corner by 64 *
// 0.01953125 = 1.25 world units.
constexpr float kJitterScale = kTerrainUnit / 128.0f;  // 0.01953125

struct sQuadCorner {
  float tile[2];
  float light[2];
  float normal[4];
  float position[3];
};

// A quad's place in the collected list fixes its vertices: quad q owns vertices 4q to 4q + 3, in
// the order of corners. The vertex loop and the index loop both count on this, so the list must
// not be sorted or filtered between them.
struct sQuadRecord {
  sQuadCorner corners[4];  // (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1)
  int32_t glName;
  int32_t slot;
  int32_t diagonal;
};

// One entry per distinct GL name. The slot is that of the first quad seen with the name, and
// indexCount grows by six (two triangles) per quad, giving the exact size of the index list.
struct sTextureEntry {
  int32_t slot;
  int32_t glName;
  int32_t indexCount;
};

// The corner of lattice point (ci, cj) with the tile coordinates of cell (i, j)'s corner k.
sQuadCorner MakeCorner(const CTerrainBlock& block, int ci, int cj, int i, int j, int k) {
  sQuadCorner corner{};
  // The tile coordinates belong to the cell, not to the lattice point, so two cells meeting at a
  // point may give it different ones.
  TerrainCornerTileTexCoords(block.Cell(i, j), k, corner.tile);
  corner.light[0] = TerrainLightmapCoord(float(ci));
  corner.light[1] = TerrainLightmapCoord(float(cj));
  // The last lattice row and column are the far side of cell 15.
  const int ni = std::min(ci, kCells - 1), nj = std::min(cj, kCells - 1);
  // For ci = 16 this asks for cell 15 at fraction 1, the same place as the next block's cell 0 at
  // fraction 0. The normal is sampled a quarter cell to each side, across the border, so it takes
  // the neighbouring block's heights into account.
  const Vector n = block.GetVertexNormal(ni, nj, ci > ni ? 1.0f : 0.0f, cj > nj ? 1.0f : 0.0f);
  corner.normal[0] = n.x;
  corner.normal[1] = n.y;
  corner.normal[2] = n.z;
  corner.normal[3] = 1;
  const int c = ci * CTerrainBlock::kCorners + cj;
  // World coordinates: the corner's offset, ten units per cell and the block's origin. With ci =
  // 3, a stored offset of 64 and OriginX = 64 this gives 1.25 + 30 + 160 = 191.25.
  corner.position[0] = block.CornerXOffsets[c] * kJitterScale + kTerrainCellSize * ci +
                       block.OriginX * kTerrainUnit;
  // Heights are kept at four steps per cell, so lattice corner (ci, cj) is height vertex (4 * ci,
  // 4 * cj).
  corner.position[1] = block.Height(4 * ci, 4 * cj);
  corner.position[2] = block.CornerZOffsets[c] * kJitterScale + kTerrainCellSize * cj +
                       block.OriginZ * kTerrainUnit;
  return corner;
}

// Whether the n x n cells from the origin cell (i, j), clipped to the block, are one flat area
// of full cells under the same texture with unmoved corners.
bool IsFlatArea(const CTerrainBlock& block, int i, int j, int n) {
  const sTerrainCell& origin = block.Cell(i, j);
  const float height = block.Height(4 * i, 4 * j);
  // Clipping lets an area hang over the block's edge: from i = 14 with n = 4 only cells 14 and 15
  // are tested.
  for (int a = i; a < std::min(i + n, kCells); ++a) {
    for (int b = j; b < std::min(j + n, kCells); ++b) {
      const sTerrainCell& cell = block.Cell(a, b);
      if (cell.GetShape() != 0 || cell.BaseGLName != origin.BaseGLName) return false;
      for (int k = 0; k < 4; ++k) {
        // The high bit of k steps along i and the low bit along j, so k = 2 is (i + 1, j). Quad
        // corners are numbered the same way everywhere in the ground mesh.
        const int ci = a + (k >> 1), cj = b + (k & 1);
        // The comparison is exact: any difference in height, however small, keeps the cells as
        // separate quads.
        if (block.Height(4 * ci, 4 * cj) != height) return false;
        if (block.CornerXOffsets[ci * CTerrainBlock::kCorners + cj] != 0) return false;
      }
    }
  }
  return true;
}

// Walks the cells with i running fastest and gives each full cell its own quad, unless a flat
// multi-cell area can be covered by one. Cells swallowed by an area are marked in done and passed
// over when the walk reaches them. A block of holes gives an empty list.
std::vector<sQuadRecord> CollectQuads(const CTerrainBlock& block) {
  std::vector<sQuadRecord> quads;
  quads.reserve(256);
  bool done[kCells][kCells] = {};
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      if (done[i][j]) continue;
      done[i][j] = true;
      const sTerrainCell& cell = block.Cell(i, j);
      if (cell.GetShape() != 0) continue;  // holes and half cells are not drawn in the game
      sQuadRecord quad{};
      quad.glName = cell.BaseGLName;
      quad.slot = cell.BaseTexture;
      quad.diagonal = (cell.Flags >> 5) & 1;
      int oi = i, oj = j;
      TransformTerrainCellCoords(block, oi, oj);
      const int n = cell.TextureSize;
      // Merging is tried only from a cell whose coordinates the transform leaves unchanged. If the
      // area fails the test, this cell gets a plain quad and the others are judged on their own
      // turn.
      if (oi == i && oj == j && n > 1 && IsFlatArea(block, i, j, n)) {
        const int fi = std::min(i + n, kCells), fj = std::min(j + n, kCells);
        for (int k = 0; k < 4; ++k) {
          // With i = 14 and n = 4, fi is 16: the far corners sit on lattice row 16 but take their
          // tile coordinates from cell 15, the last real cell.
          const int ci = (k >> 1) ? fi : i, cj = (k & 1) ? fj : j;
          // The tile coordinates of the area's corner cell at that corner.
          const int cellI = (k >> 1) ? fi - 1 : i, cellJ = (k & 1) ? fj - 1 : j;
          quad.corners[k] = MakeCorner(block, ci, cj, cellI, cellJ, k);
        }
        for (int a = i; a < fi; ++a) {
          for (int b = j; b < fj; ++b) done[a][b] = true;
        }
      } else {
        for (int k = 0; k < 4; ++k)
          quad.corners[k] = MakeCorner(block, i + (k >> 1), j + (k & 1), i, j, k);
      }
      quads.push_back(quad);
    }
  }
  return quads;
}

// A missing texture manager or a slot outside its table counts as no alpha, which makes the ground
// shader opaque.
bool SlotHasAlpha(int slot) {
  return gTextureManager && slot >= 0 && slot < int(gTextureManager->Slots.size()) &&
         gTextureManager->Slots[size_t(slot)].Alpha;
}

// Gives texture name 0 when no scene hook is installed, when the hook reports no slot, or when
// there is no texture manager.
unsigned CloudShadowTexture() {
  int32_t slot = 0;
  if (!gSceneCloudShadowSlot || !gSceneCloudShadowSlot(slot) || !gTextureManager) return 0;
  return gTextureManager->GetGLName(slot);
}

CRenderShaderStages* CombineStage(CVertexData* data, unsigned texture, GLenum combiner,
                                  int texgen) {
  auto* stage = new CRenderShaderStages(data);
  stage->texture0 = texture;
  stage->mode = GL_COMBINE_EXT;
  stage->combiner = combiner;
  stage->texgenType = texgen;
  return stage;
}

CRenderShader* MakeGroundShader(const CTerrainBlock& block, CIndexList* group,
                                const sTextureEntry& entry) {
  // Without the scene's settings: no fog and no clouds' shadow, their defaults.
  const CSceneMainFeel* scene = gSceneMainFeel;
  auto* shader = new CRenderShader(group);
  shader->ComputeLighting(Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1));
  SetTerrainFogColor(*shader, block);
  shader->twoSided = 0;
  shader->backFaceCulling = 1;
  if (SlotHasAlpha(entry.slot)) {
    shader->SetBlendKind(4);
    shader->alphaTest = 1;
    shader->alphaTestClampRef = 0.3f;
  } else {
    shader->SetBlendKind(0);
    shader->alphaTest = 0;
  }
  shader->rgbgenType = RGBGEN_DIFFUSE;
  CVertexData* data = block.RenderVertexData;
  // The lightmap is added and read through the second coordinate set; the ground texture
  // multiplies and is read through the first. Adding and multiplying do not commute, so swapping
  // these two calls would change the picture.
  shader->AddStages(CombineStage(data, block.GetLightmapTexture(), GL_ADD, TEXGEN_COORDS_SET1));
  shader->AddStages(CombineStage(data, unsigned(entry.glName), GL_MODULATE, TEXGEN_COORDS_SET0));
  // The block, the scene and the rendering settings must all agree. Missing rendering settings
  // count as yes, a missing scene as no. The choice is made while the shader is built, so
  // switching the setting later shows only after the shaders are set up again.
  if (block.CloudShadowEnabled && scene && scene->Render_clouds_shadow &&
      (!gRenderingFeel || gRenderingFeel->Render_clouds_shadow)) {
    CRenderShaderStages* clouds =
        CombineStage(data, CloudShadowTexture(), GL_MODULATE, TEXGEN_COORDS_SET1);
    const float tiling = scene->Clouds_shadow_texture_tiling;
    if (tiling != 1.0f)
      clouds->AppendNext(new CTextureScale(new CConstantValue(tiling), new CConstantValue(tiling)));
    clouds->AppendNext(new CTextureTranslation(new CLinearValue(0, scene->Clouds_shadow_u_drift),
                                               new CLinearValue(0, scene->Clouds_shadow_v_drift)));
    shader->AddStages(clouds);
  }
  return shader;
}

// The texture's material shader applied over the group; null (with the error line) when the
// library has no such shader or it gives nothing.
CRenderShader* MakeTextureShader(const CTerrainBlock& block, CIndexList* group,
                                 const sTextureEntry& entry, const std::string& name) {
  const CMaterialShader* material = gShaderLibrary.FindShader(name.c_str());
  // Null leads the caller to add nothing to the chain, so the group stays without a shader rather
  // than falling back to the plain ground one.
  CRenderShader* shader =
      material ? CMaterialShader::Apply(*material, group, unsigned(entry.glName),
                                        block.GetLightmapTexture(), 0)
               : nullptr;
  if (!shader) CConsole::print(1, "ERROR: Cannot setup terrain shader %s", name.c_str());
  return shader;
}

// The chain is taken by reference so that the first shader can become its head. Null is ignored,
// which lets callers pass on a failed setup unchecked.
void AppendShader(CRenderShader*& chain, CRenderShader* shader) {
  if (!shader) return;
  if (chain) {
    chain->AppendNext(shader);
  } else {
    chain = shader;
  }
}

}  // namespace

// With fog off for the block or the scene, or without a scene, the shader's constant colour is
// left untouched.
void SetTerrainFogColor(CRenderShader& shader, const CTerrainBlock& block) {
  const CSceneMainFeel* scene = gSceneMainFeel;
  if (!block.FogEnabled || !scene || scene->Fog_mode == 0) return;
  const Vector& c = scene->Fog_color;
  const float fog[4] = {c.x, c.y, c.z, c.w};
  shader.SetConstantColor(fog);
}

// Rebuilds the block's ground from its cells: quads become vertices, index lists are made per
// texture, the data is welded and prepared, and a shader is made for each index group. The old
// render data goes first, so it can be called again after an edit. RenderVertexData must be set
// before the shaders are made, because MakeGroundShader reads it from the block.
void CTerrainBlock::OptimizeAndSetupShaders() {
  FreeRenderData();
  RenderVertexData = new CVertexData();
  const std::vector<sQuadRecord> quads = CollectQuads(*this);

  CVertexData& data = *RenderVertexData;
  data.ApplyTransform(true, nullptr);
  // 1024 is 256 cells times four corners, the most CollectQuads can give; holes and merged areas
  // leave part of it unused.
  data.Begin(1024, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0 | VERTEX_TEXCOORDS1);
  for (const sQuadRecord& quad : quads) {
    for (const sQuadCorner& c : quad.corners) {
      data.SetTexCoord0UV(c.tile[0], c.tile[1]);
      data.SetTexCoord1UV(c.light[0], c.light[1]);
      data.SetNormalXYZ(c.normal[0], c.normal[1], c.normal[2]);
      data.AddPositionXYZW(c.position[0], c.position[1], c.position[2], 1);
    }
  }
  // The allocation holds a whole block of quads; only the written vertices count.
  data.vertexCount = data.writeCursor;

  std::vector<sTextureEntry> entries;
  for (const sQuadRecord& quad : quads) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const sTextureEntry& e) {
      return e.glName == quad.glName;
    });
    if (found == entries.end()) {
      entries.push_back({quad.slot, quad.glName, 6});
    } else {
      found->indexCount += 6;
    }
  }
  // The lists are added in the order of entries, and the shader loop below pairs groups with
  // entries by position, so both must keep that order.
  for (const sTextureEntry& entry : entries) {
    auto* list = new CIndexList(&data);
    list->Allocate(entry.indexCount);
    for (size_t q = 0; q < quads.size(); ++q) {
      if (quads[q].glName != entry.glName) continue;
      // Quad 5 uses vertices 20 to 23. The highest index, 4 * 255 + 3 = 1023, fits 16 bits easily.
      const uint16_t c0 = uint16_t(4 * q), c1 = uint16_t(c0 + 1), c2 = uint16_t(c0 + 2),
                     c3 = uint16_t(c0 + 3);
      // With the flag set the triangles share the edge c1 to c2, otherwise c0 to c3. All four
      // triangles run counter-clockwise seen from above; the ground shader culls back faces, so a
      // reordered triple could make a triangle vanish.
      const uint16_t set[6] = {c1, c2, c0, c3, c2, c1};
      const uint16_t clear[6] = {c3, c2, c0, c1, c3, c0};
      for (uint16_t index : quads[q].diagonal ? set : clear) list->Push(index);
    }
    data.AddIndexGroup(list);
  }

  const bool report = gGameDebugFeel && gGameDebugFeel->Report_mesh_optimization;
  if (report) CConsole::print("Optimizing terrain data. Initial vertex no: %d", data.vertexCount);
  // Welding has to follow the index lists, since their indices count four separate corners per
  // quad.
  data.WeldVertices(0);
  if (report) CConsole::print("Optimization done. Vertex no: %d", data.vertexCount);
  data.Prepare(true);

  const int n = int(entries.size());
  const bool shaders = !gRenderingFeel || gRenderingFeel->Allow_terrain_shaders != 0;
  int k = 0;
  for (CIndexList* group = data.indexGroups; group; group = group->continuation, ++k) {
    // A block without quads has no entries, and the modulo below would divide by zero.
    if (n == 0) break;
    // Groups past the first n go through the entries again and into the second chain: with n = 3,
    // group 4 takes entry (4 - 3) % 3 = 1.
    const sTextureEntry& entry = entries[size_t(k < n ? k : (k - n) % n)];
    // The name stays empty when terrain shaders are switched off or there is no texture manager,
    // and the group then gets the plain ground shader.
    const std::string name =
        shaders && gTextureManager ? gTextureManager->GetTextureShader(entry.slot) : std::string();
    CRenderShader* shader = name.empty() ? MakeGroundShader(*this, group, entry)
                                         : MakeTextureShader(*this, group, entry, name);
    AppendShader(k < n ? RenderShaders : SecondRenderShaders, shader);
  }
}

// Counts the water cells to size the buffers, then writes four vertices and six indices for each
// in a second pass. Both passes must use the same test, or the counts would no longer fit. A block
// without water returns before anything is changed.
void CTerrainBlock::BuildWaterMesh() {
  if (!HasWater) return;
  delete WaterVertexData;
  WaterVertexData = new CVertexData();
  CVertexData& data = *WaterVertexData;
  int count = 0;
  int lastTexture = 0;
  for (const sTerrainCell& cell : Cells) {
    if (cell.SecondTexture == 0) continue;
    ++count;
    // The whole mesh is drawn with one texture, that of the last water cell in storage order.
    lastTexture = cell.SecondGLName;
  }
  auto* list = new CIndexList(&data);
  data.AddIndexGroup(list);
  data.Begin(4 * count, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0 | VERTEX_TEXCOORDS1);
  list->Allocate(6 * count);
  int vertex = 0;
  for (int x = 0; x < kCells; ++x) {
    for (int z = 0; z < kCells; ++z) {
      const sTerrainCell& cell = Cell(x, z);
      if (cell.SecondTexture == 0) continue;
      // One level serves all four corners, so each cell's water is flat, and neighbours with
      // different levels do not meet at their shared edge.
      const float level = cell.GetWaterHeight();
      static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (const auto& c : kCorner) {
        const int cx = x + c[0], cz = z + c[1];
        // The sets are the other way round from the ground's: set 0 holds the lightmap coordinates
        // and set 1 runs from 0 to 1 across each cell.
        data.SetTexCoord0UV(TerrainLightmapCoord(float(cx)), TerrainLightmapCoord(float(cz)));
        data.SetTexCoord1UV(float(c[0]), float(c[1]));
        data.SetNormalXYZ(0, 1, 0);
        data.AddPositionXYZW(kTerrainCellSize * cx + OriginX * kTerrainUnit, level,
                             kTerrainCellSize * cz + OriginZ * kTerrainUnit, 1);
      }
      const uint16_t c0 = uint16_t(vertex), c1 = uint16_t(vertex + 1), c2 = uint16_t(vertex + 2),
                     c3 = uint16_t(vertex + 3);
      // The corners here go round the cell, unlike the ground's, hence the different pattern. The
      // third cell starts at vertex 8 and gives 8, 10, 9 and 8, 11, 10, both counter-clockwise
      // from above.
      for (uint16_t index : {c0, c2, c1, c0, c3, c2}) list->Push(index);
      vertex += 4;
    }
  }
  const CMaterialShader* water = gShaderLibrary.FindShader("water");
  CRenderShader* shader =
      water ? CMaterialShader::Apply(*water, list, unsigned(lastTexture), GetLightmapTexture(), 0)
            : nullptr;
  // Without a usable "water" shader the mesh still gets a plain one, two-sided and with no texture
  // stage.
  if (!shader) {
    shader = new CRenderShader(list);
    shader->twoSided = 1;
    shader->backFaceCulling = 0;
    shader->alphaTest = 0;
    shader->SetBlendKind(0);
    shader->rgbgenType = RGBGEN_DIFFUSE;
  }
  AppendShader(RenderShaders, shader);
}

void DrawPlanarProjectedMesh(CVertexData& mesh, uint32_t texture, float scale, float s0,
                             float t0) {
  if (!GLHasMultitexture() || !mesh.positions) return;
  GLColor3(1, 1, 1);
  GLMatrixMode(GL_TEXTURE);
  GLPushMatrix();
  GLLoadIdentity();
  // OpenGL applies the last matrix call first, so the shift happens before the scaling: with scale
  // 2 and s0 = 0.25, a coordinate of 0.5 becomes 2 * (0.5 + 0.25) = 1.5.
  gGL.Scalef(scale, scale, 1);
  gGL.Translatef(s0, t0, 0);
  GLMatrixMode(GL_MODELVIEW);
  // One repeat of the texture per 160 world units, in the ground plane.
  GLSetGroundPlaneTexGen(0.00625f);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  GLEnableClientState(GL_VERTEX_ARRAY);
  // Positions are stored as four floats; the stride steps over the fourth.
  GLVertexPointer3(4 * sizeof(float), mesh.positions);
  for (CIndexList* group = mesh.indexGroups; group; group = group->continuation) {
    if (group->indices && group->count > 0)
      GLDrawElements(GL_TRIANGLES, group->count, GL_UNSIGNED_SHORT, group->indices);
  }
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLDisable(GL_TEXTURE_2D);
  GLDisable(GL_TEXTURE_GEN_S);
  GLDisable(GL_TEXTURE_GEN_T);
  // Each matrix mode has its own stack, so the pop must happen in texture mode to match the push
  // above. The function leaves the modelview mode selected.
  GLMatrixMode(GL_TEXTURE);
  GLPopMatrix();
  GLMatrixMode(GL_MODELVIEW);
}

// Searches the stored vertices one by one and records the index of the first match, or appends the
// vertex and records its new index. With three stored, a copy of the second records 1, while a new
// vertex records 3 and makes listCount 4. The caller must provide room for one more vertex in list
// and one more index in indices.
void FindOrAppendVertex(const float* vertex, int& total, float* list, int& listCount,
                        uint32_t* indices, int& uniqueCount) {
  for (int v = 0; v < listCount; ++v) {
    const float* stored = list + size_t(v) * kPackedVertexFloats;
    bool equal = true;
    // Each float is compared on its own with an absolute tolerance. Above 16, neighbouring floats
    // lie further apart than 1e-6, so there only equal values match.
    for (int k = 0; k < kPackedVertexFloats && equal; ++k)
      equal = std::fabs(stored[k] - vertex[k]) <= 1e-6f;
    if (equal) {
      indices[total++] = uint32_t(v);
      return;
    }
  }
  std::copy_n(vertex, kPackedVertexFloats, list + size_t(listCount) * kPackedVertexFloats);
  indices[total++] = uint32_t(listCount++);
  ++uniqueCount;
}
