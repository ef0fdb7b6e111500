// What the map's object passes share: the characters and dynamic-collision meshes a query reads
// (the live objects on the main thread, the frame's snapshot on the path finder's), their
// triangles in the space the query runs in, the "FSM" stopwatch and the last-hit bookkeeping.
// For the map's own query files only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/StatsTable.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSnapshot.h"
#include "navigation/NavigationCharacters.h"

namespace fsm_query {

// Counts the main thread's outermost query into the "FSM" stopwatch: a query made inside another
// (IsLineOfSight's IntersectLine) is already counted.
inline thread_local int tQueryDepth = 0;

class CQueryTimer {
 public:
  explicit CQueryTimer(bool mainThread) : Counting(mainThread && tQueryDepth == 0) {
    ++tQueryDepth;
    if (Counting && CFsmSceneObjects::Installed) CFsmSceneObjects::Installed->TimeQueries(true);
  }
  ~CQueryTimer() {
    --tQueryDepth;
    if (Counting && CFsmSceneObjects::Installed) CFsmSceneObjects::Installed->TimeQueries(false);
  }
  CQueryTimer(const CQueryTimer&) = delete;
  CQueryTimer& operator=(const CQueryTimer&) = delete;

 private:
  bool Counting;
};

inline uint64_t StampOf(const CBaseObject* o) {
  return o && CFsmSceneObjects::Installed ? CFsmSceneObjects::Installed->StampOf(o) : 0;
}

// Box sweeps and fits pass only through obstacle values 0 and 3.
inline bool BoxPasses(int32_t obstacle) { return obstacle == 0 || obstacle == 3; }

// ---- The objects a query reads (the views: navigation/FsmSceneObjects.h) ----

class CQueryObjects {
 public:
  explicit CQueryObjects(const CFreeSpaceMap& map)
      : Main(&map.Context() == static_cast<const sFsmQueryContext*>(&map)) {
    if (!Main) Shot = map.Snapshots.Get();
  }

  // Every character that counts for the flags, ignore 1 and 2 aside.
  template <class F>
  void ForEachCharacter(int flags, const CBaseObject* ignore1, const CBaseObject* ignore2, F f) {
    const bool dead = flags & INTERSECT_DEAD;
    if (Main) {
      if (!CNavigationCharacters::Installed) return;
      CNavigationCharacters::Installed->ForEach(
          nullptr, [&](const sFsmCharacterShot& c, CMeshObject* live) {
            if (c.Base == ignore1 || c.Base == ignore2 || !c.Enabled || (c.Dead && !dead))
              return;
            sCharacterView view{live,       c.Object,         c.Base,   0, c.Form,
                                c.WorldBox, c.VerticalOffset, c.TileBox};
            f(view);
          });
      return;
    }
    if (!Shot) return;
    for (const sFsmCharacterShot& c : Shot->Characters) {
      if (c.Base == ignore1 || c.Base == ignore2 || !c.Enabled || (c.Dead && !dead)) continue;
      sCharacterView view{nullptr,    c.Object,         c.Base,   c.Stamp, c.Form,
                          c.WorldBox, c.VerticalOffset, c.TileBox};
      f(view);
    }
  }

  // Every dynamic-collision mesh that counts for the character, ignore 1 and 2 aside; those of
  // the targetable list too unless skipTargetable.
  template <class F>
  void ForEachMesh(const CBaseCharacterObject* character, bool skipTargetable,
                   const CBaseObject* ignore1, const CBaseObject* ignore2, F f) {
    if (Main) {
      if (CFsmSceneObjects::Installed)
        CFsmSceneObjects::Installed->ForEachDCMesh(character, skipTargetable, ignore1, ignore2, f);
      return;
    }
    if (!Shot) return;
    for (const sFsmMeshShot& m : Shot->Meshes) {
      if (m.Base == ignore1 || m.Base == ignore2 || !m.Enabled) continue;
      if (m.IsHeldBy(ignore1) || m.IsHeldBy(ignore2)) continue;
      if ((skipTargetable && m.Targetable) || !Shot->MeshCounts(m, character)) continue;
      sMeshView view{nullptr, &m, m.Object, m.Base, m.Stamp, m.WorldBox, m.TileBox};
      f(view);
    }
  }

  const bool Main;
  CFsmSnapshotHolder::CReader Shot;
};

// Calls f(corners, triangle number) for each obstacle triangle of the mesh in the space its query
// runs in: the model's own for a live mesh (posed first), the world for a snapshot.
template <class F>
void ForEachMeshTriangle(const sMeshView& mesh, F f) {
  if (mesh.Live) {
    if (CFsmSceneObjects::Installed)
      CFsmSceneObjects::Installed->ForEachPosedTriangle(mesh.Live, BoxPasses, f);
    return;
  }
  for (const sFsmShotTriangle& t : mesh.Shot->Triangles) {
    if (BoxPasses(t.Obstacle)) continue;
    if (f(t.Corners, t.Number)) return;
  }
}

inline Vector Corner(const float* v, int k) {
  return Vector(v[3 * k], v[3 * k + 1], v[3 * k + 2], 1);
}

// The world box in the space of the mesh's triangles.
inline CBoundingBox BoxInMeshSpace(const sMeshView& mesh, const CBoundingBox& box) {
  if (!mesh.Live) return box;
  CBoundingBox local;
  local.Expand(box, CFsmSceneObjects::Installed->InverseMatrix(mesh.Live));
  return local;
}

// Whether an obstacle triangle of the mesh overlaps the world box.
inline bool MeshTouchesBox(const sMeshView& mesh, const CBoundingBox& box) {
  const CBoundingBox local = BoxInMeshSpace(mesh, box);
  bool touches = false;
  ForEachMeshTriangle(mesh, [&](const float* v, int32_t) {
    touches = local.OverlapsTriangle(Corner(v, 0), Corner(v, 1), Corner(v, 2));
    return touches;
  });
  return touches;
}

inline void KeepCharacter(sFsmQueryContext& context, const sCharacterView& c) {
  context.LastCharacter = const_cast<CBaseCharacterObject*>(c.Object);
  context.LastCharacterStamp = c.Live ? StampOf(c.Base) : c.Stamp;
}

inline void KeepMesh(sFsmQueryContext& context, const sMeshView& m) {
  context.LastMesh = const_cast<CMeshObject*>(m.Object);
  context.LastMeshStamp = m.Live ? StampOf(m.Base) : m.Stamp;
}

}  // namespace fsm_query
