// What the block drawing, the render data and the free-space map generation share about a
// block's cells: the corner texture-coordinate sets, the tile and lightmap coordinates of the
// lattice, the origin cell of a multi-cell texture; and the editor's water, picking and the
// helpers nothing in the game calls.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

class CRenderShader;
class CTerrainBlock;
class CVertexData;
struct sTerrainCell;

// The (s, t) of the corners (i, j), (i, j + 1), (i + 1, j), (i + 1, j + 1) of a cell, by the
// cell's rotation and mirror bits (flags bits 0-2).
extern const float kTerrainCornerTexCoords[8][4][2];

// The tile texture coordinates of a cell point given by its corner-set coordinates: the
// multi-cell texture's position and size map them onto the part of the texture the cell shows.
void TerrainTileTexCoords(const sTerrainCell& cell, float s, float t, float out[2]);
// The same at corner k (0..3) of the cell.
void TerrainCornerTileTexCoords(const sTerrainCell& cell, int k, float out[2]);
// The block lightmap's coordinate of a lattice position in cells (0..16), inside a half-texel
// border.
inline float TerrainLightmapCoord(float lattice) { return lattice * 0.06201171875f + 0.00390625f; }

// Turns a cell index pair into that of the origin cell of the multi-cell texture covering it.
// Position nibbles that would leave the block (they come from files) give the cell itself, so
// the answer always lies among the 16 x 16 cells.
void TransformTerrainCellCoords(const CTerrainBlock& block, int& i, int& j);

// Whether the block's height box lies in the current view: every pass tests it first.
bool IsTerrainBlockInView(const CTerrainBlock& block);

// The wireframe colour of a height: lower, middle and upper colours blended over the range of
// the Rendering settings' lower and upper heights.
Vector TerrainHeightColor(float height);
// Whether the editable-vertices view draws the point (row along x, column along z, in units
// from the cell's corner): a point on an edge shared with the cell before is drawn where that
// cell draws none of its own.
bool IsEditableVertexDrawn(const CTerrainBlock& block, int i, int j, int row, int column);

// Ground and water take the scene's fog colour as constant colour when the block's fog flag is
// set and the scene has fog.
void SetTerrainFogColor(CRenderShader& shader, const CTerrainBlock& block);

// The editor's water from vertex arrays with the block lightmap's GL name.
void DrawTerrainWaterArrays(CTerrainBlock& block, uint32_t lightmap);

// Editor picking, each under the caller's selection mode: one name per unit square of the block
// grid, per coarse cell over the heights, and per cell over its jittered corners.
void DrawTerrainBlockGridForPicking(const CTerrainBlock& block);
void DrawTerrainCoarseCellsForPicking(const CTerrainBlock& block);
void DrawTerrainCellsForPicking(const CTerrainBlock& block);

// A mesh with the texture projected from above, one repeat per 160 world units (multitexture
// needed; nothing in the game calls it).
void DrawPlanarProjectedMesh(CVertexData& mesh, uint32_t texture, float scale, float s0, float t0);

// Find-or-append of a vertex of ten floats: the index of an equal stored vertex (each float
// within 1e-6), else the vertex appended, goes into indices[total]. total grows by one either
// way, listCount and uniqueCount when the vertex is new. The caller gives room for both.
constexpr int kPackedVertexFloats = 10;
void FindOrAppendVertex(const float* vertex, int& total, float* list, int& listCount,
                        uint32_t* indices, int& uniqueCount);
