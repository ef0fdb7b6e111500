// The free-space map: a scene's collision and navigation geometry, world-space obstacle triangles
// indexed by cubic cells of 5 units, from which objects learn where they fit, how high the ground
// is and what a ray or a moving box meets. Each query leaves what it met in the last-hit outputs
// of the calling thread's query context, which the accessors hand out.
//
// The grid is cut into 64 x 64 sectors of 32 x 32 columns, one per terrain block; a sector hangs
// on the terrain block slot of its block. A column lists its leaves (vertical runs of occupied
// cells), each leaf the triangles that touch it.
//
// The ray and box queries are in FreeSpaceMapQueries.cpp, the tile queries, tile-box movement and
// column reservations in FreeSpaceMapTiles.cpp.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Dynarray.h"
#include "navigation/FsmSector.h"
#include "navigation/FsmSnapshot.h"
#include "navigation/RayShootTriangleInfo.h"
#include "world/math/BoundingBox.h"
#include "world/math/OctBox.h"
#include "world/math/MathTypes.h"

class CBaseCharacterObject;
class CBaseObject;
class CBoundingBox;
class CChunkFile;
class CMeshObject;
class CObjectManager;
class CTerrain;
struct sFsmSources;

// The query flags (script constants of the same names and values).
enum : int {
  INTERSECT_TURNOFF_CHARACTERS = 0x1,
  INTERSECT_TURNOFF_DCMESHES = 0x2,
  INTERSECT_TURNOFF_WALLS = 0x8,
  INTERSECT_TURNOFF_TERRAIN_SNAP = 0x10,
  INTERSECT_TARGETABLE = 0x20,
  INTERSECT_DEAD = 0x40,
  INTERSECT_USE_WATERLEVEL = 0x80,
  INTERSECT_PRECISE_CHARACTERS = 0x100,
  INTERSECT_DEBUG_CALL = 0x200,
  INTERSECT_AS_BULLET = 0x400,
  INTERSECT_TURNOFF_SLIDE = 0x800,
  INTERSECT_RETURN_OBJECTS = 0x1000,
  INTERSECT_BOOLEANTRIANGLE = 0x2000,
  INTERSECT_BOOLEANOBJECT = 0x4000,
  INTERSECT_ALSO_TRANSPARENT = 0x8000,
  INTERSECT_ONLYBLENDABLE = 0x10000,
  INTERSECT_USE_MARKS = 0x20000,
  INTERSECT_AS_SIGHT = 0x40000,
};

// What the last query hit (the script constants CI_NONE to CI_TARGETABLE, and 5 for the object
// list of an INTERSECT_RETURN_OBJECTS query).
enum : int32_t {
  CI_NONE = 0,
  CI_WALL = 1,
  CI_CHARACTER = 2,
  CI_DCMESH = 3,
  CI_TARGETABLE = 4,
  CI_OBJECT_LIST = 5,
};

// The cells bottom..top (y biased by 1024, inclusive) of one column, touched by the triangles of
// the index run first .. first + count - 1.
struct sFsmLeaf {
  uint16_t bottom;
  uint16_t top;
  int32_t first;
  int32_t count;
};

// A triangle's corners in world space.
struct sFsmTriangle {
  float a[3];
  float b[3];
  float c[3];
};

// A triangle's obstacle kind (1 to 4), texture material and plane (unit normal and d = -(n . a);
// a degenerate triangle has the normal (1, 0, 0)).
struct sFsmTriangleInfo {
  uint8_t kind;
  uint8_t material;
  uint8_t unused[2];
  float nx, ny, nz, d;
};

// One object an INTERSECT_RETURN_OBJECTS query met, with the fraction of the segment there.
struct sFsmHit {
  CBaseObject* object;
  float fraction;
};

// The triangle store: corners and infos, parallel arrays by triangle number. The visit stamps that
// let a query test a triangle listed in many columns once belong to each query context.
class CFsmTriangleList {
 public:
  Dynarray<sFsmTriangle> Triangles;
  Dynarray<sFsmTriangleInfo> Infos;
};

// What one querying thread keeps of its queries: its visit stamps (one per triangle, and the
// current stamp) and the last-hit outputs. The map does not own the objects: the pointers hold
// until the next query or the objects' death. Queries of a const map write them.
struct sFsmQueryContext {
  mutable Dynarray<int32_t> Stamps;
  mutable int32_t Stamp = 0;
  mutable CBaseCharacterObject* LastCharacter = nullptr;
  mutable CMeshObject* LastMesh = nullptr;
  mutable uint8_t Material = 0;
  mutable CBaseObject* LastTargetable = nullptr;
  mutable CVector3 HitPoint{0, 0, 0};
  mutable sRayShootTriangleInfo TriangleInfo;
  mutable Dynarray<sFsmHit> Hits;
  mutable int32_t ResultKind = CI_NONE;
  // The life stamps (object registry) of the last character, mesh and targetable when they
  // were hit: the accessors answer none for an object that died since.
  mutable uint64_t LastCharacterStamp = 0;
  mutable uint64_t LastMeshStamp = 0;
  mutable uint64_t LastTargetableStamp = 0;

  // The stamps and outputs of another context; the source's own elements, one by one.
  void CopyFrom(const sFsmQueryContext& other);
};

// Where an object lays its ground decal: its world box, the centre of its world matrix (x and z)
// and the decal's strength (its blend and opacity for a mesh).
struct sFsmGroundDecal {
  CBoundingBox Box;
  float CentreX = 0;
  float CentreZ = 0;
  float Strength = 1;
};

// The query contexts: the main thread's is the map's own; the path finder's thread has its own,
// so that its searches neither disturb nor are disturbed by the main thread's queries.
enum eFsmQueryContext : int {
  FSM_CONTEXT_MAIN = 0,
  FSM_CONTEXT_PATHFINDER = 1,
};

// Chooses, for the calling thread and while the scope lasts, the context its map queries use.
class CFsmQueryContextScope {
 public:
  explicit CFsmQueryContextScope(int context);
  ~CFsmQueryContextScope();
  CFsmQueryContextScope(const CFsmQueryContextScope&) = delete;
  CFsmQueryContextScope& operator=(const CFsmQueryContextScope&) = delete;

 private:
  int Previous;
};

// The map is the main thread's query context itself, so its outputs read as the map's fields.
class CFreeSpaceMap : public sFsmQueryContext {
 public:
  // The map's debug view in the world pass (8 and 11): the leaf boxes, the leaves' triangles
  // clipped to their cells, or all triangles in the colours of their kinds, as the Rendering and
  // Game debug switches choose.
  void DebugDraw(int pass);
  // The texture shadow under the object on the floor triangles of the columns below it.
  void DrawGroundDecal(CBaseObject* object);
  static constexpr float kCellSize = 5;
  static constexpr float kCellsPerUnit = 1 / kCellSize;
  static constexpr int kOutside = 2048;  // a cell coordinate outside every sector
  static constexpr int kHeightBias = 1024;
  static constexpr int kSectors = 64;
  static constexpr int kSectorColumns = 32;
  // The file's version: what Save writes and the newest Load reads.
  static constexpr int kFileVersion = 19;

  CFreeSpaceMap();
  // A copy takes the arrays and the outputs; it owns no sectors and reads none.
  CFreeSpaceMap(const CFreeSpaceMap& other);
  // "Removing fsmap" with its time; the script side forgets the map and its triangle record.
  virtual ~CFreeSpaceMap();

  // Copies the arrays and the outputs of the last query; the sectors stay as they are (the target
  // keeps its own, the source's are not shared). Copying a map onto itself changes nothing.
  CFreeSpaceMap& operator=(const CFreeSpaceMap& other);

  // ---- Cells and sectors ----
  // The cell of a world coordinate: floor(c x 0.2), clamped to 0..2048; y is biased by 1024
  // first. NaN gives 2048, outside the map.
  static int CellX(float x);
  static int CellY(float y);
  static int CellZ(float z) { return CellX(z); }
  // The terrain whose block slots hold the map's sectors, read through the field that holds it
  // so that a terrain put in its place is followed. The map handed it owns the sectors: it makes
  // them, frees them when cleared and destroyed. Null: no sectors (every column empty).
  void AttachSectors(CTerrain* const* terrain) { SectorTerrain = terrain; }
  bool OwnsSectors() const { return SectorTerrain && *SectorTerrain; }
  sFsmSector* GetSector(int sx, int sz) const;
  // The sector of (sx, sz), made empty (cells -1, marks 0) when absent; null outside 0..63 or
  // for a map that owns no sectors.
  sFsmSector* MakeSector(int sx, int sz);
  void FreeSector(int sx, int sz);
  // The column of cell (x, z); null when its sector number is outside 0..63, the sector is absent
  // or the column has no leaves.
  const sFsmCell* GetColumn(int x, int z) const;
  int GetSectorCount() const;

  // ---- Triangles and visits ----
  // Appends a triangle (normal and d from its corners, stamp 0) and answers its number; with
  // reuse, the number of a stored triangle whose nine coordinates are exactly these.
  int AddTriangle(const CVector3& a, const CVector3& b, const CVector3& c, bool reuse,
                  uint8_t material, uint8_t kind);
  // Removes entry n; the later ones move down (callers renumber the index array).
  void RemoveTriangle(int n);
  // The calling thread's context (the map's own on the main thread).
  sFsmQueryContext& Context() const;
  void BeginVisit() const;
  bool IsVisited(int n) const;
  void MarkVisited(int n) const;

  // ---- Whole-map operations ----
  // (-1, -1): empties the triangles, leaves and indices and frees every sector. A sector: frees
  // it alone and merges adjacent leaves everywhere; its leaves, list entries and triangles stay
  // in the arrays until the next clean-up.
  void Clear(int sx = -1, int sz = -1);
  // Merges vertically adjacent leaves of every column: the lower leaf's cells and list go into
  // the upper one.
  void MergeAdjacentLeaves();

  // ---- Generation and clean-up ----
  // Adds the scene's geometry to the map: its static-collision meshes, terrain blocks and wall
  // paths, as the installed scene gathers them; (-1, -1) the whole map, else one sector (and the
  // first row and column of its neighbours). Cleans up at the end. Callers clear first. The
  // manager: the global one.
  void Generate(int sx = -1, int sz = -1, CObjectManager* manager = nullptr);
  // The same from gathered sources.
  void Generate(int sx, int sz, const sFsmSources& sources);
  // Enters stored triangle n into the leaves of every column cell it touches; with a
  // restriction box, only into columns inside its x and z range.
  void InsertTriangle(const CVector3 (&corners)[3], int n, const COctBox* restriction);
  // Removes duplicated list entries, unused leaves, entries and triangles, and lets leaves with
  // the same list share one run.
  void RemoveSuperfluousElements();
  // Keeps one of each set of triangles with the same corners; the lists name the one kept.
  void RemoveDuplicateTriangles();
  // The editor's entry: mode 0 generates, mode 1 clears (the whole map or the sector); another
  // mode answers mode - 1.
  int RunEditorMode(int mode, int sx, int sz, CObjectManager* manager = nullptr);
  // The statistics kinds 0 to 12 over the non-empty columns; 0 for another kind.
  int GetStatistic(int kind) const;
  // The memory estimate in bytes, and its three parts.
  int64_t GetMemorySize() const;
  int64_t GetSectorsMemorySize() const;
  int64_t GetTriangleListMemorySize() const;
  int64_t GetLeavesMemorySize() const;

  // ---- The "freespacemap.data" file ----
  // Loads the map from the file, replacing this one; in the game's start mode from the archive
  // entry of the same path with the extension ".dataz". A file that cannot be read whole leaves
  // an empty map and a console line. True when a map was loaded.
  bool Load(const char* path);
  // Reads a map from bytes as Load does (path only names it in the lines); the fuzz target's and
  // the tests' way in.
  bool LoadFromBytes(const uint8_t* data, size_t size, const char* path);
  // Writes version 19 under a temporary name renamed into place; false with an error line.
  bool Save(const char* path);
  // The bytes Save writes.
  void WriteBytes(std::string& out) const;
  // The saved game's "FMap" item "File": the map file's path below the scenes folder. Loading
  // reads the path and loads the map from it.
  void SerializeFile(CChunkFile& file);
  // Builds the sectors from the old files' quadtree of columns (count nodes of 16 bytes); false,
  // with no sector made, for a tree whose children lie outside it, that reaches a node twice or
  // whose columns name leaves outside the leaf array.
  bool ConvertOldSectors(const uint8_t* nodes, int count);
  // The file the map was last loaded from: a saved game names it.
  std::string FilePath;

  // ---- Ray shooting and box queries ----
  // The first thing the segment meets: the result kind (CI_ value), *t the fraction along
  // from -> to at the hit (1 when nothing is hit), *plane the plane there. The exclusion box
  // hides the map's columns inside it; ignore1 and ignore2 are never hit.
  virtual int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane,
                            int flags, const COctBox* exclusion,
                            const CBaseCharacterObject* character, const CBaseObject* ignore1,
                            const CBaseObject* ignore2) const;
  // Whether nothing lies between the viewer's eye and the point (none: the target's aim point).
  virtual bool IsLineOfSight(const CBaseCharacterObject* viewer, const CBaseObject* target,
                             int flags, const Vector* point) const;
  // The height of the highest surface at or below the point (its plane to *plane when given);
  // -FLT_MAX when there is none.
  virtual float GetHeightAt(const Vector& point, Vector* plane, int flags,
                            const CBaseCharacterObject* character) const;
  // Sweeps the box from `from` to `to`: the result kind (0 to 3), the fraction at the first
  // contact (1 when free), the contact plane and the material touched (0 when none).
  virtual int IntersectBox(const Vector& from, const CBoundingBox& box, const Vector& to,
                           const CBoundingBox& endBox, float* t, Vector* plane, uint8_t* material,
                           int flags, const CBaseCharacterObject* character,
                           const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  // Whether the world box touches no character, no obstacle triangle of a mesh and no triangle
  // of the map.
  virtual bool Fits(const CBoundingBox& box, int flags, const CBaseCharacterObject* character,
                    const CBaseObject* ignore1, const CBaseObject* ignore2) const;

  // ---- Tile queries, tile-box movement and marks ----
  // Whether no character, mesh triangle or map leaf is inside the tile box.
  virtual bool Fits_TileOnly(const COctBox& box, int flags, const CBaseCharacterObject* character,
                             const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  // Moves the character's tile box along the segment: the result kind (0 free), the place the
  // box can go to *position.
  virtual int IntersectCharacterTileBox(const CBaseCharacterObject* character, const Vector& from,
                                        const Vector& to, Vector* position, Vector* plane,
                                        int flags, const CBaseObject* ignore1,
                                        const CBaseObject* ignore2) const;
  virtual bool IsTileEmpty(const COctElement& cell) const;
  // A standing level for the tile box within the range; the cell's y moves to it.
  virtual bool GetValidTile(COctElement* cell, const COctBox& box, int range, int flags,
                            const CBaseCharacterObject* character, const CBaseObject* ignore1,
                            const CBaseObject* ignore2) const;
  virtual bool GetValidTile_Flying(const COctElement& cell, const COctBox& box, int flags,
                                   const CBaseCharacterObject* character,
                                   const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  virtual bool IsFreeTileLine(const COctElement& a, const COctElement& b, bool skipEnds) const;
  // The centre of the nearest non-empty cell at the point's height to *wall.
  virtual bool FindNearestWall(const Vector& point, Vector* wall) const;
  // Adds (true) or removes (false) one reservation on the columns between the two points.
  virtual void SetMark(const Vector& a, const Vector& b, bool mark);
  // The same on the columns x0..x1, z0..z1 (either order); columns outside the sectors are
  // skipped. A column's count stays within 0..255: an unmatched removal or a 256th reservation
  // changes nothing.
  void MarkColumns(int x0, int x1, int z0, int z1, bool mark);
  // Whether a column of x0..x1, z0..z1 holds a reservation.
  bool AreColumnsMarked(int x0, int x1, int z0, int z1) const;
  // Moves the cell's y to one above the highest leaf top below it (0 when none); a cell without
  // a column gets y -1024.
  void DropToFloor(COctElement* cell) const;

  // ---- The last hit (of the calling thread's context) ----
  // None for an object that has died since it was hit.
  CBaseCharacterObject* GetIntersectingCharacter() const;
  CMeshObject* GetIntersectingDCMesh() const;
  CBaseObject* GetIntersectingTargetable() const;
  uint8_t GetIntersectingMaterial() const { return Context().Material; }
  // The character, mesh or targetable of the last hit, as its kind says; none for other kinds.
  CBaseObject* GetIntersectingObject() const;
  int32_t GetCollisionInfo() const { return Context().ResultKind; }

  // The geometry: the triangle store, the columns' leaves and the leaves' triangle lists.
  CFsmTriangleList TriangleList;
  Dynarray<sFsmLeaf> Leaves;
  Dynarray<int32_t> Indices;
  // The path finder thread's queries.
  sFsmQueryContext PathfinderContext;
  // What the path finder thread's queries read of characters and dynamic-collision meshes.
  CFsmSnapshotHolder Snapshots;
  // The main thread's copy for the path finder's thread, once per frame after the world update.
  // A mesh's triangles are copied again when a path request is waiting (copyAllMeshes) or the
  // mesh may have changed since its buffer last held it.
  void PublishSnapshot(CObjectManager& manager);
  void PublishSnapshot(CObjectManager& manager, bool copyAllMeshes);
  // Where the map pass records the cells it walks while the Game debug key Display_LOS_boxes is
  // on (the application's debug display; none: not recorded).
  static inline Dynarray<COctElement>* LosCells = nullptr;

 private:
  int CountDistinctCorners() const;
  CTerrain* const* SectorTerrain = nullptr;
};
