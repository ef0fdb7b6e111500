// What the free-space map and the path finder read of the scene's live objects: the object
// manager's meshes, targetables and object sectors, the object registry and the statistics rows.
// The world implements it and installs it when the program starts (world sits above
// navigation); none installed reads as a manager without objects. The characters' part is
// CNavigationCharacters.
//
// Main thread only, the snapshot taken for the path finder's thread aside: that thread reads
// the snapshot, never this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "navigation/FsmSnapshot.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

class CBaseCharacterObject;
class CBaseObject;
class CFreeSpaceMap;
class CMeshObject;
class CObjectManager;
struct sFsmQueryContext;
struct sFsmSources;
struct sFsmGroundDecal;
struct sRayShootTriangleInfo;

namespace fsm_query {

// A character as a query reads it: live on the main thread, from the frame's snapshot on the path
// finder's.
struct sCharacterView {
  CMeshObject* Live;  // the character as a mesh; null on the path finder's thread
  const CBaseCharacterObject* Object;
  const CBaseObject* Base;  // the same object as a scene object
  uint64_t Stamp;
  CBoundingBox Form;
  CBoundingBox WorldBox;
  float Offset;
  COctBox TileBox;  // the cells the character keeps
};

// A dynamic-collision mesh as a query reads it.
struct sMeshView {
  CMeshObject* Live;          // null on the path finder's thread
  const sFsmMeshShot* Shot;   // null on the main thread
  const CMeshObject* Object;
  const CBaseObject* Base;
  uint64_t Stamp;
  CBoundingBox WorldBox;
  COctBox TileBox;
};

}  // namespace fsm_query

class CFsmSceneObjects {
 public:
  virtual ~CFsmSceneObjects() = default;

  // The world's, installed at start-up; none: no scene.
  static inline const CFsmSceneObjects* Installed = nullptr;

  // ---- The object registry and the statistics ----
  // The object's life stamp in the current manager's registry (0 without one).
  virtual uint64_t StampOf(const CBaseObject* object) const = 0;
  // Whether the object lives: the same life as the stamp, or any life for stamp 0.
  virtual bool IsAlive(const CBaseObject* object, uint64_t stamp) const = 0;
  virtual const CBaseObject* AsObject(const CMeshObject* mesh) const = 0;
  // Starts or stops the "FSM" row of the statistics.
  virtual void TimeQueries(bool start) const = 0;
  // Whether the object hangs below the holder in the object tree (an item a character carries):
  // a query that ignores the holder ignores what it holds.
  virtual bool IsHeldBy(const CBaseObject* object, const CBaseObject* holder) const {
    return false;
  }

  // ---- Meshes, targetables and the object sectors, live ----
  // Every dynamic-collision mesh of the current manager that counts for the character, ignore 1
  // and 2 aside; those of the targetable list too unless skipTargetable.
  virtual void ForEachDCMesh(const CBaseCharacterObject* character, bool skipTargetable,
                             const CBaseObject* ignore1, const CBaseObject* ignore2,
                             const std::function<void(const fsm_query::sMeshView&)>& f) const = 0;
  // Calls f(corners, triangle number) for each triangle of the posed mesh in model space whose
  // obstacle value `passes` lets through not; f answers true to stop.
  virtual void ForEachPosedTriangle(
      CMeshObject* mesh, bool (*passes)(int32_t obstacle),
      const std::function<bool(const float* corners, int32_t number)>& f) const = 0;
  // The segment against the posed mesh in model space (the mesh's own ray test).
  virtual bool PosedRay(CMeshObject* mesh, const Vector& from, const Vector& to,
                        sRayShootTriangleInfo& hit, int flags) const = 0;
  virtual const Matrix& InverseMatrix(const CMeshObject* mesh) const = 0;
  virtual const Matrix& RenderMatrix(const CMeshObject* mesh) const = 0;
  virtual uint8_t GroundMaterial(const CMeshObject* mesh, int triangle) const = 0;
  // Every enabled object of the targetable list with its world box, and itself as a mesh when it
  // is one (else null).
  virtual void ForEachTargetable(
      const std::function<void(CBaseObject* object, const CBoundingBox& box, CMeshObject* mesh)>&
          f) const = 0;
  // The objects of the scene's object sectors under the segment that it meets, into the hit list
  // of the context: the smallest fraction, or 1.
  virtual float ObjectListPass(sFsmQueryContext& context, const CVector3& from,
                               const CVector3& to, int flags) const = 0;
  // The viewer's eye, the point looked at (the target's aim point when none is given) and the
  // cells whose map triangles never hide the target (none when they may).
  virtual void GetSightLine(const CBaseObject* viewer, const CBaseObject* target,
                            const Vector* point, Vector& from, Vector& to,
                            const COctBox** exclusion) const = 0;

  // ---- What the path finder's set-up and reports read ----
  virtual const char* NameOf(const CBaseObject* object) const = 0;
  virtual COctBox TileBoxOf(const CBaseObject* object) const = 0;
  // The current manager's map; none without one.
  virtual const CFreeSpaceMap* CurrentMap() const = 0;

  // ---- The map's sources ----
  // Fills the snapshot with the characters and dynamic-collision meshes of the manager as they
  // are now; the meshes are posed first. The snapshot holds what it was filled with last: a
  // mesh's triangles are copied again only when copyAll is set or the mesh may have changed.
  virtual void TakeSnapshot(CObjectManager& manager, sFsmSnapshot& shot, bool copyAll) const = 0;
  // What the generator builds from: the manager's (none: the current one) static-collision
  // meshes, terrain and wall paths, for the whole map (-1, -1) or the sector; false without a
  // manager.
  virtual bool GatherSources(CObjectManager* manager, int sx, int sz,
                             sFsmSources& sources) const = 0;
  // Where and how strongly the object lays its ground decal.
  virtual void DescribeGroundDecal(const CBaseObject* object, sFsmGroundDecal& decal) const = 0;
};
