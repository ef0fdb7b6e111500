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
};

struct sFsmSnapshot {
  std::vector<sFsmCharacterShot> Characters;
  std::vector<sFsmMeshShot> Meshes;

  // The character's place in Characters; -1 when it is not there.
  int FindCharacter(const CBaseCharacterObject* character) const;
  // Whether the mesh counts for the character (none: every mesh counts).
  bool MeshCounts(const sFsmMeshShot& mesh, const CBaseCharacterObject* character) const;
  // The world takes one each frame (CFsmSceneObjects::TakeSnapshot).
};

// The latest published snapshot. Publishing replaces it under the lock; a reader keeps the one it
// got for as long as it holds it. A copy starts empty.
class CFsmSnapshotHolder {
 public:
  CFsmSnapshotHolder() = default;
  CFsmSnapshotHolder(const CFsmSnapshotHolder&) {}
  CFsmSnapshotHolder& operator=(const CFsmSnapshotHolder&) { return *this; }

  void Publish(std::shared_ptr<const sFsmSnapshot> snapshot);
  std::shared_ptr<const sFsmSnapshot> Get() const;

 private:
  mutable std::mutex Lock;
  std::shared_ptr<const sFsmSnapshot> Latest;
};
