// The scene's ground and the world's spatial index: a fixed grid of 64 by 64 terrain blocks, and
// one slot per grid position (whether or not a block stands there) listing the objects, dynamic
// lights and characters that touch it, plus one extra slot for what must be found wherever the
// camera is. Moving things touch only the slots they enter or leave.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Dynarray.h"
#include "core/Random.h"
#include "render/LightBlocks.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CBaseCharacterObject;
class CBaseObject;
class CChunkFile;
class CFieldReader;
class CDynamicLight;
class CTerrain;
class CTerrainBlock;
class CTextReader;
class CTextureTransform;
struct sFsmSector;

// World scale: one terrain unit is 2.5 world units on x and z; a block is 64 terrain units, a
// cell 4. Heights are world units.
constexpr float kTerrainUnit = 2.5f;
constexpr int kTerrainBlockSize = int(kTerrainUnit * 64);  // 160 world units
constexpr int kTerrainCellSize = int(kTerrainUnit * 4);    // 10 world units
constexpr float kTerrainBlockReciprocal = 1.0f / kTerrainBlockSize;
constexpr float kTerrainCellReciprocal = 1.0f / kTerrainCellSize;
constexpr float kTerrainExtent = 64.0f * kTerrainBlockSize;  // 10,240

// The editing's jitter and random corner shifts draw from this stream, so a seeded edit repeats.
constexpr int kTerrainEditRandomStream = RANDOM_VISUAL;

// What a character keeps for the slots' intrusive character lists: it stands in at most one.
struct sTerrainSlotLink {
  bool InList = false;
  CBaseCharacterObject* Previous = nullptr;
  CBaseCharacterObject* Next = nullptr;
};

struct sTerrainBlockSlot {
  sTerrainBlockSlot();
  sTerrainBlockSlot(const sTerrainBlockSlot&) = delete;
  sTerrainBlockSlot& operator=(const sTerrainBlockSlot&) = delete;

  // The lists grow early (at 90% load) so a slot filled one by one reallocates rarely.
  void AddObject(CBaseObject* object) { Objects.Add(object, true); }
  void RemoveObject(CBaseObject* object);
  bool HasObject(const CBaseObject* object) const;
  // A light is listed once however often it is added: the start of a game adds every light
  // again, and a second copy would light the block twice and outlive the light.
  void AddLight(CDynamicLight* light);
  void RemoveLight(CDynamicLight* light);
  bool HasLight(const CDynamicLight* light) const;

  void AddCharacter(CBaseCharacterObject* character);
  void RemoveCharacter(CBaseCharacterObject* character);
  void ClearCharacters();
  CBaseCharacterObject* FindCharacterById(uint32_t id) const;
  static bool HasCharacter(const CBaseCharacterObject* character);
  void MoveCharacterAfter(CBaseCharacterObject* character, CBaseCharacterObject* other);
  void MoveCharacterToFront(CBaseCharacterObject* character);

  // Frees the three lists (not the characters, not the boxes) and zeroes the sector's marks.
  void Clear();

  // The reservation marks of the free-space map's sector: zeroing them all, and the mark of one
  // column (cx, cz of the block's 32 x 32). Navigation installs both
  // (navigation/FsmSectorMarks.cpp); the slot only keeps the sector.
  static inline void (*ClearSectorMarks)(sFsmSector* sector) = nullptr;
  static inline int (*SectorMark)(const sFsmSector* sector, int cx, int cz) = nullptr;

  sFsmSector* Sector = nullptr;  // owned by the free-space map
  Dynarray<void*> Spare;
  Dynarray<CBaseObject*> Objects;
  Dynarray<CDynamicLight*> Lights;
  CBaseCharacterObject* FirstCharacter = nullptr;
  CBaseCharacterObject* LastCharacter = nullptr;
  CBoundingBox ObjectBox;
  CBoundingBox HeightBox;
  bool Mark = false;
};

// One cell of a block: texturing, water, subdivision and split.
struct sTerrainCell {
  float x = 0;  // origin in terrain units
  float z = 0;
  uint32_t Selection = 0;
  int16_t BaseTexture = 0;
  int16_t SecondTexture = 0;  // 0: no water
  int16_t WaterLevel = 0;     // in 0.025 world units
  int32_t BaseGLName = 0;
  int32_t SecondGLName = 0;
  uint8_t TexturePosition = 0;
  uint8_t TextureSize = 1;
  uint16_t Flags = 0;

  // Which lattice vertices hold heights: 0 the corners, 1 every second, 2 (and the unused 3)
  // every vertex.
  int GetSubdivision() const {
    const int s = (Flags >> 3) & 3;
    return s == 3 ? 2 : s;
  }
  float GetWaterHeight() const { return WaterLevel * 0.025f; }
  // The split diagonal read both ways round: collision and drawing disagree on what bit 5
  // means, so each side asks its own question. True: the quad is split from corner (i, j) to
  // corner (i + 1, j + 1).
  bool CollisionSplitsMainDiagonal() const { return (Flags & 0x20) != 0; }
  bool DrawingSplitsMainDiagonal() const { return (Flags & 0x20) == 0; }
  int GetShape() const { return (Flags >> 6) & 3; }

  // The texture references of the cell's slots: a load and a bind reference each, and the GL
  // names cached for drawing. A second slot of 0 (no water) is never touched. References are
  // dropped only when they were taken, so a block that was never prepared for drawing (or is
  // destroyed twice over by a reload) leaves the texture counts alone.
  void ReleaseTextures();
  void LoadTextures();
  // Editor changes, given the terrain whose block owns the cell (none: no block is marked).
  void SetBaseTexture(int slot, CTerrain* terrain);
  void SetSecondTexture(int slot);
  void SetShape(int value, CTerrain* terrain);
  // Makes the owning block compile its drawing again.
  void MarkBlockStale(CTerrain* terrain);

  // The records of "terrain.data" and of container text. Writing takes the table from texture
  // slot to list number, reading the table from list number to slot; a number outside the
  // table reads as slot 0.
  void WriteBinary(std::string& out, const std::vector<int>& numbers) const;
  bool ReadBinary(CFieldReader& in, int version, const std::vector<int>& table);
  // Versions below 3 keep the heights of the cell's stored vertices in the record itself.
  bool ReadBinaryOld(CFieldReader& in, int version, const std::vector<int>& table,
                     CTerrainBlock& block, int i, int j, int* badHeights);
  void WriteText(std::string& text, const std::vector<int>& numbers) const;
  bool ReadText(CTextReader& reader, const std::vector<int>& table);

  bool TexturesHeld = false;  // the references of the current slots are taken
};

// The texture tables of the files: a list number outside the table reads as slot 0, and a slot
// outside the table is written as number 0.
int16_t TextureSlotOfNumber(const std::vector<int>& table, int number);
int TextureNumberOfSlot(const std::vector<int>& numbers, int slot);

// Ray against triangle, both sides; t is the distance along the direction in its units.
bool IntersectRayTriangle(const Vector& origin, const Vector& direction, float& t,
                          const Vector& c0, const Vector& c1, const Vector& c2);

class CTerrainLightmap;  // the block's lightmap (TerrainLightmap.h)
class CVertexData;
class CRenderShader;

class CTerrainBlock {
 public:
  static constexpr int kCells = 16;
  static constexpr int kLattice = 65;
  static constexpr int kCorners = 17;

  explicit CTerrainBlock(CTerrain* terrain = nullptr, int bx = 0, int bz = 0);
  virtual ~CTerrainBlock();
  CTerrainBlock(const CTerrainBlock&) = delete;
  CTerrainBlock& operator=(const CTerrainBlock&) = delete;
  // The ground's normal at a point of this block's cell (i, j), fx and fz across the cell: taken
  // from the whole grid, so that normals agree along the edges between blocks.
  virtual Vector GetVertexNormal(int i, int j, float fx, float fz) const;
  // Frees the old render data and builds the vertex data of the ground (a quad per full cell,
  // one for a flat area under one multi-cell texture) and its render shader chains.
  virtual void OptimizeAndSetupShaders();
  // The ground for a pass kind (10 the game, the others editor views): false when the block was
  // culled or filtered out. DrawPassArrays draws the block's water for the same kind.
  virtual bool DrawPass(int kind);
  virtual void DrawPassArrays(int kind);

  // The block body of "terrain.data" (versions 3 to 5 with offsets and the masked heights,
  // 0 to 2 with the heights in the cell records) and the block's text form in container files.
  // Reading fails, with the block partly filled, when the data ends early or a text number is
  // missing; non-finite heights read as 0 and are counted in *badHeights.
  void WriteBinary(std::string& out, const std::vector<int>& numbers) const;
  bool ReadBinary(CFieldReader& in, int version, const std::vector<int>& table, int* badHeights);
  void WriteText(std::string& text, const std::vector<int>& numbers) const;
  bool ReadText(CTextReader& reader, const std::vector<int>& table, int* badHeights);
  // Which lattice vertices keep a height in the file: every corner, and the vertices of each
  // cell's subdivision. Index lx x 65 + lz; the count marked.
  int GetHeightMask(bool (&mask)[kLattice * kLattice]) const;

  // Height of the ground as drawn at full subdivision; 0 when the point lies in no cell.
  float GetHeightAt(float x, float z) const;
  float GetHeightInCell(int i, int j, float x, float z) const;
  // Whether origin + s x vector meets a full cell's ground from above for some 0 < s < 1.
  bool IntersectsSegment(const Vector& origin, const Vector& vector) const;

  Vector GetCornerPosition(int i, int j) const;
  Vector GetVertexPosition(int lx, int lz) const;
  Vector GetCellSurfacePoint(int i, int j, float fx, float fz) const;
  bool IsPointInCell(int i, int j, float x, float z) const;
  float GetCameraDistance() const;
  // The same against a given camera position.
  float GetCameraDistance(const Vector& camera) const;

  void PrepareForClient();
  void ClearClientFlag() { DrawFlags &= ~2u; }
  void BeginGame();
  void FreeRenderData();
  // Computes and saves the block's 128 x 128 lightmap: false when nothing was written.
  bool ComputeLightmap();

  // Water and render data (TerrainWater.cpp, TerrainRenderData.cpp). The game's water passes
  // write into the per-frame geometry pools, step 2 or 4 lattice units a quad.
  void DrawWaterSurface(int step);
  void DrawWaterDetail(int step);
  // One water vertex at lattice point (i, j) of the cell corners, level in world units.
  void EmitWaterVertex(int i, int j, float level);
  // A static water mesh and its shader, appended to the render shader chain (nothing in the
  // game builds it).
  void BuildWaterMesh();
  // The block's lightmap texture; 0 without a lightmap.
  uint32_t GetLightmapTexture() const;

  // Editing of the selected vertices: each edited height goes through the terrain's
  // SetVertexHeight, so snapping, seams and the neighbours' copies stay in step.
  void RaiseSelectedVertices(float delta);
  void JitterSelectedVertices(float amount);
  void ShiftSelectedCorners(int dx, int dz);

  float& Height(int lx, int lz) { return Heights[lx * kLattice + lz]; }
  float Height(int lx, int lz) const { return Heights[lx * kLattice + lz]; }
  sTerrainCell& Cell(int i, int j) { return Cells[i * kCells + j]; }
  const sTerrainCell& Cell(int i, int j) const { return Cells[i * kCells + j]; }

  float OriginX = 0;
  float OriginZ = 0;
  CVertexData* RenderVertexData = nullptr;
  CVertexData* WaterVertexData = nullptr;
  CRenderShader* RenderShaders = nullptr;
  CRenderShader* SecondRenderShaders = nullptr;
  int32_t bx = 0;
  int32_t bz = 0;
  CTerrain* Terrain = nullptr;
  sTerrainBlockSlot* Slot = nullptr;
  // Whether the block takes the fog colour and may receive the clouds' shadow.
  uint8_t FogEnabled = 1;
  uint8_t CloudShadowEnabled = 1;
  float Heights[kLattice * kLattice] = {};
  sTerrainCell Cells[kCells * kCells];
  int8_t CornerXOffsets[kCorners * kCorners] = {};  // in 1/128 terrain units
  int8_t CornerZOffsets[kCorners * kCorners] = {};
  CTerrainLightmap* Lightmap = nullptr;
  uint32_t DrawFlags = 0;  // bit 0 display list compiled, bit 1 prepared for the client
  uint32_t DisplayList = 0;
  int32_t LastDrawnFrame = 0;
  int32_t SectorDrawnFrame = 0;  // the frame the sector walk last drew the block in
  bool HasWater = false;
};

class CTerrain : public CLightBlocks {
 public:
  static constexpr int kGridSize = CLightBlocks::kGridSize;
  static constexpr float kBlockSize = float(kTerrainBlockSize);

  CTerrain();
  // Prints the two timing lines; lights still listed forget their range, so a later terrain
  // files them afresh.
  ~CTerrain() override;
  CTerrain(const CTerrain&) = delete;
  CTerrain& operator=(const CTerrain&) = delete;

  // Virtual so that tools and tests may hand out blocks of their own.
  virtual CTerrainBlock* GetBlock(int x, int z) const;
  sTerrainBlockSlot* GetBlockSlot(int x, int z);
  const sTerrainBlockSlot* GetBlockSlot(int x, int z) const {
    return const_cast<CTerrain*>(this)->GetBlockSlot(x, z);
  }
  sTerrainBlockSlot* GetBlockSlotAt(const Vector& position);
  sTerrainBlockSlot* GetExtraSlot() { return &ExtraSlot; }
  virtual bool CreateBlock(int x, int z);
  bool DeleteBlock(int x, int z);
  static bool IsSameBlock(const Vector& a, const Vector& b);
  bool IsObjectInBlock(CBaseObject* object, int x, int z) const;

  // The block index of a world coordinate: truncated toward zero, saturated to 32 bits; NaN
  // gives INT32_MIN (outside the grid on either side).
  static int BlockIndex(float coordinate);
  // The inclusive block range (min x, max x, min z, max z) of a world box, clamped to the grid;
  // empty (min above max) when the box lies off the grid or has a NaN corner.
  static void GetBlockRange(const CBoundingBox& box, int32_t (&range)[4]);

  void AddObjectToBlocks(CBaseObject* object);
  void UpdateObjectBlocks(CBaseObject* object, const CBoundingBox& newWorldBox);
  virtual void RemoveObjectFromBlocks(CBaseObject* object);
  void AddLightToBlocks(CDynamicLight* light);
  void UpdateLightBlocks(CDynamicLight* light) override;
  void RemoveLightFromBlocks(CDynamicLight* light) override;
  const Dynarray<CDynamicLight*>& GetBlockLights(int x, int z) const override {
    return Slots[x * kGridSize + z].Lights;
  }

  void UpdateSlotObjectBounds(int x, int z);
  void GrowSlotObjectBounds(int x, int z, const CBoundingBox& box);
  void UpdateBlockHeightBounds(int x, int z);

  // Appends the visible objects of the slots in view to the object manager's visible list.
  void CollectVisibleObjects(int kind, int flags);
  void DrawBlocks(int kind);
  void UpdateWaveTable();
  void UpdateWaveTable(float seconds);
  void DrawBlocksArrays(int kind);
  void InitBlocksForClient();
  static float ClientProgressPercent(int done, int count) { return 40.0f + 20.0f * done / count; }
  void BeginGame();
  void FreeSlotArrays(int beginKind);
  void ClearBlockSlots();
  bool IsAnyBlockMarked() const;
  void ClearLightmapMarks();
  // Computes the lightmaps of every block, or of the marked blocks only, which then join the
  // lightmap update list.
  void ComputeLightmaps(bool markedOnly);
  // Told of each marked block before its computation: world lists it for the pak writer
  // (world/lightmaps/LightmapUpdateList.cpp).
  static inline void (*MarkedLightmapComputed)(int x, int z) = nullptr;
  // Height, water and segment queries. Heights are -2,147,483,648 where no block is found.
  static constexpr float kNoHeight = -2147483648.0f;
  // The cell index (0..15 inside the grid) of a world coordinate.
  static int CellIndex(float coordinate);
  CTerrainBlock* FindBlockAt(float x, float z) const;
  float GetHeightAt(float x, float z) const;
  float GetInterpolatedHeight(float x, float z) const;
  Vector GetSurfacePoint(int gx, int gz, float fx, float fz) const;
  Vector GetSurfaceNormal(int gx, int gz, float fx, float fz) const;
  // The water level of the cell under the position; -FLT_MAX where there is no water.
  float GetWaterLevel(const Vector& position) const;
  // The same with the wave height of its cell.
  virtual float GetWaterLevelUnder(const Vector& position) const;
  bool SegmentHitsTerrain(const Vector& origin, const Vector& vector) const;

  // Editing. A vertex name is (X << 16) | Z for the global lattice vertex (X, Z); the brushes
  // take the name plus 1, so that 0 means no vertex. Selection modes: 1 set, 2 clear, 4 toggle.
  static uint32_t MakeVertexName(int X, int Z) { return uint32_t(X) << 16 | uint32_t(Z); }
  static bool IsValidVertexName(uint32_t name);
  void SelectVertexByName(uint32_t name, int mode);
  void SelectVertex(int lx, int lz, int blockIndex, int mode);
  void ClearSelection();
  sTerrainCell* GetCell(int gx, int gz) const;
  Vector GetVertexPosition(int X, int Z) const;
  float GetVertexHeight(uint32_t name) const;
  void SetVertexHeight(uint32_t name, float height, bool fixSeams);
  void SetCornerOffsets(uint32_t name, int dx, int dz);
  void RemoveDryWater(CTerrainBlock* block, int lx, int lz);
  // Radii are in lattice units; non-finite values and radii beyond the grid are clamped.
  void RaiseVertices(uint32_t centre, float radius, float sharpness, float strength);
  void SmoothVertices(uint32_t centre, float radius, float sharpness, float strength);
  void DrawBrushPreview(uint32_t centre, float radius);
  void RaiseSelected(float delta);
  void JitterSelected(float amount);
  void ShiftSelectedCorners(int dx, int dz);
  void RandomizeSelectedCorners(bool reset);
  void FlattenSelectedCorners();
  void FixSeamsAround(uint32_t name);
  void FixSeamAlongX(int gx1, int gz1, int gx2, int gz2);
  void FixSeamAlongZ(int gx1, int gz1, int gx2, int gz2);
  void ReleaseBlockRenderData();
  void DrawBlockPickOutline(int x, int z);
  void DrawBlockPickQuads();
  void DrawTerrainOutline();

  // The files. The texture list ("\t<count>", then a name per line) of a scene or container
  // text; the tables map texture slots to list numbers (writing, kTextureTableSize entries) and
  // list numbers to slots (reading). A list keeps at most kMaxTextureNames names.
  static constexpr int kTextureTableSize = 8192;
  static constexpr int kMaxTextureNames = kTextureTableSize - 1;
  // Reads the list and, with a data path, "terrain.data" (in the game's start mode out of the
  // scenes archive): the version read, 1 after reading through the archive, 0 for nothing.
  // A list that ends before its count of names (at the end of the text, or at a line that begins
  // with a keyword of the text around it, which is left to the caller) is refused: the table
  // keeps number 0 only and the data is not read.
  int ReadTextureListAndData(CTextReader& reader, const char* dataPath, std::vector<int>* table);
  void WriteTextureListAndData(std::string& text, const char* dataPath,
                               std::vector<int>* numbers);
  // The list from the blocks' slots, in block and cell order, and the slot-to-number table.
  void BuildTextureList(std::vector<int>& numbers, std::vector<std::string>& names) const;
  static void WriteTextureList(std::string& text, const std::vector<std::string>& names);
  // Writes "terrain.data" (version 5) under a temporary name and renames it: 0 on failure.
  int WriteData(const char* path, const std::vector<int>& numbers);
  std::string WriteDataToMemory(const std::vector<int>& numbers) const;
  // Deletes every block and reads "terrain.data": its version, 0 when it cannot be read.
  int ReadData(const char* path, const std::vector<int>& table);
  // A damaged file (no version word, an unknown version, fewer blocks than its count says) reads
  // nothing and sets *damaged, which tells it from an empty file of version 0.
  int ReadDataFromMemory(const uint8_t* data, size_t size, const std::vector<int>& table,
                         bool* damaged = nullptr);
  // Container files: the texture list, then every marked block; and reading count blocks,
  // placed dx and dz blocks away, onto free positions. newBlocks (the object manager's list of
  // new blocks) is started empty and gets every block made, in file order; a block outside the
  // grid or on an occupied position is passed over and not listed.
  void WriteTextBlocks(std::string& text) const;
  void ReadTextBlocks(CTextReader& reader, int count, int dx, int dz,
                      std::vector<CTerrainBlock*>& newBlocks);
  // One block's text onto a free position of the grid: the block made, or null. An occupied
  // position is refused with the overlap box; the text is then passed over by the caller's next
  // search.
  CTerrainBlock* ReadTextBlock(CTextReader& reader, int x, int z, const std::vector<int>& table);
  // The saved game's "TMap": the texture names and the path of the scene's "terrain.data";
  // mode 0 writes, 1 reads and loads the terrain again.
  void SerializeFile(CChunkFile& file, int mode);

  CTerrainBlock* Blocks[kGridSize * kGridSize] = {};
  CTextureTransform* WaterTransformA = nullptr;
  CTextureTransform* WaterTransformB = nullptr;
  bool HasWater = false;
  int32_t WaterPassTexture = 0;  // texture slot of the scene's second water pass; 0 none
  float WaveTable[16][16] = {};
  sTerrainBlockSlot Slots[kGridSize * kGridSize];
  sTerrainBlockSlot ExtraSlot;
  int32_t FileVersion = 0;

  // Set by the application while a game runs: slot boxes then grow with moving objects instead
  // of being recomputed.
  bool GameRunning = false;

 protected:
  // Whether a slot's objects may be seen; the frustum test of its object box.
  virtual bool IsSlotInView(const sTerrainBlockSlot& slot) const;
  // The position of the camera in use, or false when there is none.
  virtual bool GetCameraPosition(Vector& position) const;

 private:
  void CollectSlot(sTerrainBlockSlot& slot, int kind, int flags, bool drawnInGameOnly);
  void DrawMarkOutline(int x, int z) const;
  // The game view's blocks around the camera, by either drawing path.
  void DrawNearBlocks(bool arrays);
  int VisibleTerrainSize() const;
  // "terrain.data" from the data tree, or out of the scenes archive in the game's start mode.
  int ReadDataFile(const char* path, const std::vector<int>& table);
  void DeleteAllBlocks();
  // A damaged "terrain.data": no block of it is kept.
  int RefuseData(bool* damaged);
  // Editing helpers: the stored copies of one vertex (its own block and the neighbours' row or
  // column 64), and the seam rule shared by both edge directions.
  template <typename F>
  void ForEachVertexCopy(uint32_t name, F&& visit);
  void FixSeam(int gx1, int gz1, int gx2, int gz2, bool alongX);
  // A block's square at height 0: a closed outline, or a quad.
  static void DrawBlockSquare(int x, int z, bool outline);
  // The blocks within the visible terrain size of the camera's block, clamped to the grid
  // (empty when none is on it); false without a camera.
  bool VisibleBlockRange(int& x0, int& x1, int& z0, int& z1) const;
};

// The water's fade with depth (alpha = depth x scale + bias), set from the scene's settings; the
// water's drawing reads it.
inline float gWaterDepthFadeScale = 5;
inline float gWaterDepthFadeBias = 64;
inline void SetWaterDepthFade(float scale, float bias) {
  gWaterDepthFadeScale = scale;
  gWaterDepthFadeBias = bias;
}

// The texture slot of the clouds' shadow of the current scene; false without a scene. World
// installs it (world/scene/Scene.cpp); the blocks' render data reads it.
inline bool (*gSceneCloudShadowSlot)(int32_t& slot) = nullptr;
