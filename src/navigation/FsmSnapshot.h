// What the path finder's thread reads of characters and dynamic-collision meshes: a copy the
// main thread makes once per frame after the world update, so that queries on that thread never
// touch live objects (which the main thread moves, poses and deletes meanwhile). The object
// pointers in it only name the objects; they are compared, never followed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CBaseCharacterObject;
class CBaseObject;
class CMeshObject;

struct sFsmCharacterShot {
  const CBaseCharacterObject* Object = nullptr;
  const CBaseObject* Base = nullptr;  // the same object as a scene object
  uint64_t Stamp = 0;  // its life stamp in the object registry when taken
  bool Enabled = false;
  bool Dead = false;
  CBoundingBox Form;      // the box the character's queries test (its tile form)
  CBoundingBox WorldBox;  // its stored world box
  COctBox TileBox;
  float VerticalOffset = 0;
};

// A mesh triangle in world space with what the queries read of it.
struct sFsmShotTriangle {
  float Corners[9];
  Vector Plane;
  int32_t Obstacle;
  int32_t Number;  // the triangle's number in the model
  uint8_t Material;
};

struct sFsmMeshShot {
  const CMeshObject* Object = nullptr;
  const CBaseObject* Base = nullptr;
  uint64_t Stamp = 0;
  bool Enabled = false;
  bool Targetable = false;
  CBoundingBox WorldBox;
  COctBox TileBox;
  // Per character of the snapshot, in its order: whether the mesh counts for it.
  std::vector<uint8_t> Counts;
  std::vector<sFsmShotTriangle> Triangles;
  // The objects the mesh hangs below in the object tree, the nearest first: a query that ignores
  // a character ignores what it carries too.
  std::vector<const CBaseObject*> Holders;
  bool IsHeldBy(const CBaseObject* holder) const {
    if (!holder) return false;
    for (const CBaseObject* h : Holders)
      if (h == holder) return true;
    return false;
  }
  // What the triangles were copied from: a later frame whose mesh is the same object with the
  // same model and world matrix, not animated, has the same triangles and need not copy them.
  const void* Model = nullptr;
  Matrix World;
  bool Animated = true;  // posed then: its triangles may change without the matrix
};

struct sFsmSnapshot {
  std::vector<sFsmCharacterShot> Characters;
  std::vector<sFsmMeshShot> Meshes;
  // How many meshes' triangles the last fill copied (the others were still current).
  int CopiedMeshes = 0;

  // The character's place in Characters; -1 when it is not there.
  int FindCharacter(const CBaseCharacterObject* character) const;
  // Whether the mesh counts for the character (none: every mesh counts).
  bool MeshCounts(const sFsmMeshShot& mesh, const CBaseCharacterObject* character) const;
  // The world fills one each frame (CFsmSceneObjects::TakeSnapshot).
};

// The latest published snapshot and the buffers behind it. The main thread refills a buffer that
// no reader holds and is not the latest, then publishes it, so a frame allocates nothing once the
// buffers have their sizes; a reader keeps the snapshot it got unchanged for as long as it holds
// it. A copy starts empty.
class CFsmSnapshotHolder {
  struct sSlot;
  struct sShared;

 public:
  // A reader's hold on one snapshot; empty when nothing was published yet.
  class CReader {
   public:
    CReader() = default;
    CReader(CReader&& other) noexcept { *this = std::move(other); }
    CReader& operator=(CReader&& other) noexcept;
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;
    ~CReader() { Release(); }
    explicit operator bool() const { return Slot != nullptr; }
    const sFsmSnapshot* operator->() const;
    const sFsmSnapshot& operator*() const { return *operator->(); }

   private:
    friend class CFsmSnapshotHolder;
    void Release();
    std::shared_ptr<sShared> Shared;  // keeps the buffers alive past the holder
    sSlot* Slot = nullptr;
  };

  CFsmSnapshotHolder();
  CFsmSnapshotHolder(const CFsmSnapshotHolder&) : CFsmSnapshotHolder() {}
  CFsmSnapshotHolder& operator=(const CFsmSnapshotHolder&) { return *this; }

  // The buffer to refill (main thread): it still holds what it was filled with last.
  sFsmSnapshot& BeginFill();
  // Makes the buffer BeginFill handed out the latest.
  void Publish();
  CReader Get() const;

 private:
  std::shared_ptr<sShared> Shared;
  sSlot* Filling = nullptr;
};
