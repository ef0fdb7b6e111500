// The world's side of the free-space map and the path finder: what they read of the object
// manager's meshes, targetables, object sectors, registry and statistics, the per-frame snapshot
// for the path finder's thread and the sources the generator builds a map from. Installed when
// the program starts.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/GeometryRoutines.h"
#include "core/StatsTable.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSources.h"
#include "navigation/NavigationCharacters.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/FlagObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"
#include "world/scene/SceneIterator.h"

using fsm_query::sMeshView;

namespace {

// ObjectListPass divides by this to find a block: 500 / 160 is 3.125, so the coordinate 500 lies
// in block 3.
constexpr float kBlockSize = 160;

CVector3 Transform(const Matrix& m, float x, float y, float z) {
  // The w of 1 makes the matrix's translation count.
  const Vector p = m * Vector(x, y, z, 1);
  return CVector3(p.x, p.y, p.z);
}

// Covers the upper 3x3 part alone, as translation cannot mirror. The sign is what matters: a scale
// of (-1, 1, 1) gives -1.
float Determinant(const Matrix& m) {
  const float* a = m.m;
  return a[0] * (a[5] * a[10] - a[9] * a[6]) - a[4] * (a[1] * a[10] - a[9] * a[2]) +
         a[8] * (a[1] * a[6] - a[5] * a[2]);
}

// The world position of an object from its world matrix.
CVector3 WorldPosition(const CBaseObject& object) {
  const float* m = object.renderMatrix.m;
  // Elements 12 to 14 hold the translation in this matrix layout.
  return CVector3(m[12], m[13], m[14]);
}

// A static-collision mesh's obstacle triangles in world space: its bounding box's faces when its
// template asks for them, else its posed triangles.
void GatherMesh(CMeshObject& object, sFsmSourceObject& out) {
  CMeshModel* model = object.GetCurrentMesh();
  // A mesh object without a model adds no triangles and leaves its entry empty.
  if (!model) return;
  const Matrix& world = object.renderMatrix;
  // A mirroring matrix turns the triangles inside out: two corners swap to keep normals out.
  const bool mirrored = Determinant(world) < 0;
  // The corners arrive already in world space. Both ways of gathering go through here, so the swap
  // for mirrored matrices is made in one place.
  auto add = [&](const CVector3& a, const CVector3& b, const CVector3& c, uint8_t material,
                 uint8_t kind) {
    sFsmSourceTriangle& t = out.Triangles.emplace_back();
    t.Corners[0] = a;
    t.Corners[1] = mirrored ? c : b;
    t.Corners[2] = mirrored ? b : c;
    t.Material = material;
    t.Kind = kind;
  };
  const CMeshTemplate* mesh = object.GetMeshTemplate();
  const int32_t count = model->TriangleCount();
  // A box makes 12 triangles, two for each of its six faces, so a mesh of 11 or fewer keeps its
  // own.
  if (mesh && mesh->FSM_uses_BB && count > 11) {
    // Triangle 0 speaks for the whole mesh: the box takes its obstacle kind and ground material,
    // and a kind of 0 there leaves the object out entirely.
    const int32_t obstacle = model->GetTriangleObstacle(0);
    if (obstacle == 0) return;
    const uint8_t material = object.GetTriangleGroundMaterial(0);
    CBoundingBox box;
    object.GetMyBoundingBox(box);
    if (!box.IsValid()) return;
    // Kind bit 4 marks an object without a transform of its own.
    const bool transform = !(object.kind & 0x10);
    // Bits 1, 2 and 4 choose the maximum on x, y and z, so corner 6 is (min x, max y, max z). The
    // face table depends on this numbering.
    auto corner = [&](int bits) {
      const float x = bits & 1 ? box.max.x : box.min.x;
      const float y = bits & 2 ? box.max.y : box.min.y;
      const float z = bits & 4 ? box.max.z : box.min.z;
      return transform ? Transform(world, x, y, z) : CVector3(x, y, z);
    };
    // Two triangles a face, wound so that the normals point out of the box.
    static const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Each face is split along the diagonal from its first to its third corner: {0, 4, 6, 2}
    // becomes 0, 4, 6 and 6, 2, 0. Both halves keep the same winding.
    for (const auto& f : kFaces) {
      add(corner(f[0]), corner(f[1]), corner(f[2]), material, uint8_t(obstacle));
      add(corner(f[2]), corner(f[3]), corner(f[0]), material, uint8_t(obstacle));
    }
    return;
  }
  // The pose has to be brought up to date before the loop reads posed triangles from it.
  object.ComputePose(true);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t obstacle = model->GetTriangleObstacle(t);
    if (obstacle == 0) continue;
    float v[9];
    // The model's unposed vertices stand in when there is no posed triangle; the triangle is
    // dropped only if both fail.
    if (!object.GetPosedTriangle(t, v) && !model->GetTriangleVertices(t, v)) continue;
    // Posed and unposed corners are alike in the mesh's own space, hence the transform. The
    // obstacle kind is clamped to fit its byte: 300 is stored as 255, where a bare cast would give
    // 44.
    add(Transform(world, v[0], v[1], v[2]), Transform(world, v[3], v[4], v[5]),
        Transform(world, v[6], v[7], v[8]), object.GetTriangleGroundMaterial(t),
        uint8_t(std::clamp(obstacle, 0, 255)));
  }
}

// The flags a wall path's wall runs through. The pair that starts at the last flag counts only
// when the chain goes on (a looped path); the walk stops there, and at the latest after as many
// pairs as the path has children.
void GatherWallPath(const CPathObject& path, sFsmSourcePath& out) {
  CFlagObject* first = path.GetFirstFlag();
  CFlagObject* last = path.GetLastFlag();
  // Bounds the walk, so that a chain of flags which never comes to its last flag cannot run
  // forever.
  int budget = path.objCount;
  for (CFlagObject* f = first; f && budget-- > 0; f = f->GetNextFlag()) {
    CFlagObject* g = f->GetNextFlag();
    if (!g) break;
    // The first flag is added once and each pair then adds its second, so a lone flag gives no
    // points. An open chain A, B, C gives A, B, C; if C leads back to A, the result is A, B, C, A.
    if (out.Points.empty()) out.Points.push_back(WorldPosition(*f));
    out.Points.push_back(WorldPosition(*g));
    if (f == last) break;
  }
}

// Answers the navigation code's questions about world objects through the CFsmSceneObjects
// interface. It keeps no state of its own: answers come from the objects and the manager at the
// moment of the call, so one const instance serves the whole program.
class CFreeSpaceMapSources : public CFsmSceneObjects {
 public:
  // Zero stands for no stamp, and IsAlive reads it the same way.
  uint64_t StampOf(const CBaseObject* object) const override {
    return object && gObjectManager ? gObjectManager->Registry.GetStamp(object) : 0;
  }

  bool IsAlive(const CBaseObject* object, uint64_t stamp) const override {
    if (!object || !gObjectManager) return false;
    const CObjectRegistry& registry = gObjectManager->Registry;
    // With a stamp the object must still be in that same life; with 0 it is looked up by its
    // address alone, which a newer object could have taken over.
    return stamp ? registry.IsAlive(object, stamp) : registry.IsAlive(object);
  }

  const CBaseObject* AsObject(const CMeshObject* mesh) const override { return mesh; }

  // Climbs from the parent upwards, so an object does not hold itself, and a holder several levels
  // up still counts. The object must not be null, while a null holder gives false.
  bool IsHeldBy(const CBaseObject* object, const CBaseObject* holder) const override {
    if (!holder) return false;
    for (const CBaseObject* up = object->belongsTo; up; up = up->belongsTo)
      if (up == holder) return true;
    return false;
  }

  void TimeQueries(bool start) const override {
    if (start)
      CObjectManager::StartStatRow(STAT_ROW_FSM);
    else
      CObjectManager::StopStatRow(STAT_ROW_FSM);
  }

  void ForEachDCMesh(const CBaseCharacterObject* character, bool skipTargetable,
                     const CBaseObject* ignore1, const CBaseObject* ignore2,
                     const std::function<void(const sMeshView&)>& f) const override {
    if (!gObjectManager) return;
    // The next link is read after the callback returns, so the callback must not take the current
    // mesh off the list.
    for (CMeshObject* m = gObjectManager->DCMeshes.first; m; m = m->DCMeshesNode.next) {
      if (m == ignore1 || m == ignore2 || !m->enabled) continue;
      // What an ignored object carries goes with it: a bolt leaves the crossbow in its
      // shooter's hand without striking it.
      if (IsHeldBy(m, ignore1) || IsHeldBy(m, ignore2)) continue;
      // These meshes are also met by ForEachTargetable, so a caller that walks both lists can
      // avoid meeting one twice.
      if (skipTargetable && gObjectManager->IsOnTargetableList(m)) continue;
      if (!m->PassesCollisionFilter(character)) continue;
      const sMeshView view{m, nullptr, m, m, 0, m->worldBox, m->GetTileBox()};
      f(view);
    }
  }

  // The two callbacks have different senses: passes returns true for an obstacle kind to be
  // skipped, and f returns true to end the walk. The corners are handed over in the mesh's own
  // space, without the render matrix applied.
  void ForEachPosedTriangle(
      CMeshObject* mesh, bool (*passes)(int32_t obstacle),
      const std::function<bool(const float* corners, int32_t number)>& f) const override {
    CMeshModel* model = mesh->GetCurrentMesh();
    if (!model) return;
    mesh->ComputePose(true);
    const int32_t count = model->TriangleCount();
    for (int32_t t = 0; t < count; ++t) {
      if (passes(model->GetTriangleObstacle(t))) continue;
      float v[9];
      // There is no fallback to the model's vertices here, so a triangle without a pose is left
      // out.
      if (!mesh->GetPosedTriangle(t, v)) continue;
      if (f(v, t)) return;
    }
  }

  bool PosedRay(CMeshObject* mesh, const Vector& from, const Vector& to,
                sRayShootTriangleInfo& hit, int flags) const override {
    // The ray is tested against the posed mesh, so the pose is brought up to date first.
    mesh->ComputePose(true);
    return mesh->IntersectRay(from, to, hit, flags);
  }

  const Matrix& InverseMatrix(const CMeshObject* mesh) const override {
    return mesh->inverseRenderMatrix;
  }
  const Matrix& RenderMatrix(const CMeshObject* mesh) const override {
    return mesh->GetRenderMatrix();
  }
  uint8_t GroundMaterial(const CMeshObject* mesh, int triangle) const override {
    return mesh->GetTriangleGroundMaterial(triangle);
  }

  void ForEachTargetable(const std::function<void(CBaseObject*, const CBoundingBox&,
                                                  CMeshObject*)>& f) const override {
    if (!gObjectManager) return;
    // As with the meshes, the next link is read after the callback, which must therefore leave the
    // current object on the list.
    for (CBaseObject* o = gObjectManager->Targetable.first; o; o = o->TargetableNode.next) {
      if (!o->enabled) continue;
      CBoundingBox box;
      o->GetGlobalBB(box);
      // The kind bit is tested before the cast; other objects are reported with a null mesh.
      f(o, box, o->kind & OBJ_MESH ? static_cast<CMeshObject*>(o) : nullptr);
    }
  }

  // Returns the smallest hit fraction found along the segment, where 0 is from and 1 is to, and 1
  // also means that nothing was hit. Each hit is added to the context as well.
  float ObjectListPass(sFsmQueryContext& context, const CVector3& from, const CVector3& to,
                       int flags) const override {
    // Cleared before the terrain is checked, so that an early return leaves no hits of an earlier
    // query.
    context.Hits.Clear();
    CTerrain* terrain = gObjectManager ? gObjectManager->Terrain : nullptr;
    if (!terrain) return 1;
    // Clamped before the conversion: a far coordinate does not fit an int.
    auto block = [](float c) {
      return int(
          std::clamp(std::floor(c / kBlockSize), 0.0f, float(CFreeSpaceMap::kSectors - 1)));
    };
    // Takes the whole rectangle of blocks between the two ends, not just those the line crosses.
    // From x 100, z 500 to x 400, z 200 that is x blocks 0 to 2 and z blocks 1 to 3, nine slots.
    const int x0 = block(std::min(from.x, to.x)), x1 = block(std::max(from.x, to.x));
    const int z0 = block(std::min(from.z, to.z)), z1 = block(std::max(from.z, to.z));
    std::vector<CBaseObject*> collected;
    // An object can be filed in several slots; the set lets it in once, while the vector keeps the
    // order in which the slots were read.
    std::unordered_set<const CBaseObject*> seen;
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z)
        for (CBaseObject* o : terrain->Slots[x * CFreeSpaceMap::kSectors + z].Objects)
          if (o && seen.insert(o).second) collected.push_back(o);
    float best = 1;
    for (CBaseObject* o : collected) {
      // The slots hold objects of other kinds too, so the mesh bit has to be tested before the
      // cast below.
      if (!(o->kind & OBJ_MESH) || (o->kind & OBJ_CHARACTER) || o->Hidden || !o->enabled)
        continue;
      if ((flags & INTERSECT_ONLYBLENDABLE) && o->Template &&
          o->Template->Never_blend_automatically)
        continue;
      auto* mesh = static_cast<CMeshObject*>(o);
      // The cheap box test comes first, so that meshes away from the line are neither posed nor
      // searched.
      if (!mesh->worldBox.CollidesWithLineSegment(from, to)) continue;
      mesh->ComputePose(true);
      sRayShootTriangleInfo hit;
      // The negated range also rejects a NaN fraction. A hit at exactly 1, the far end, does not
      // count.
      if (!mesh->IntersectRay(Vector(from), Vector(to), hit, flags) ||
          !(hit.fraction >= 0 && hit.fraction < 1))
        continue;
      context.Hits.Add(sFsmHit{o, hit.fraction});
      best = std::min(best, hit.fraction);
      // One hit answers the yes-or-no question, so the fraction returned then belongs to the first
      // object found and not necessarily to the nearest.
      if (flags & INTERSECT_BOOLEANOBJECT) break;
    }
    return best;
  }

  void GetSightLine(const CBaseObject* viewer, const CBaseObject* target, const Vector* point,
                    Vector& from, Vector& to, const COctBox** exclusion) const override {
    viewer->GetLOSStart(from);
    // A given point replaces the target's own end of the line, so the target may be null only when
    // a point is passed.
    if (point) {
      to = *point;
    } else {
      target->GetLOSEnd(to);
    }
    // The exclusion box is set when the target is activated, is an item or has a targetable
    // template. It points at the box GetTileBox refers to and is no copy, so it must not be used
    // after the target is gone.
    const bool onShow = target && (target->IsActivated() || (target->kind & OBJ_ITEM) ||
                                   (target->Template && target->Template->Object_targetable));
    *exclusion = onShow ? &target->GetTileBox() : nullptr;
  }

  const char* NameOf(const CBaseObject* object) const override { return object->Name; }
  COctBox TileBoxOf(const CBaseObject* object) const override { return object->GetTileBox(); }
  const CFreeSpaceMap* CurrentMap() const override {
    return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr;
  }

  void TakeSnapshot(CObjectManager& manager, sFsmSnapshot& shot, bool copyAll) const override {
    // Characters are gathered before the meshes because each mesh's Counts list has one entry per
    // character, in this same order.
    shot.Characters.clear();
    if (const CNavigationCharacters* characters = CNavigationCharacters::Installed) {
      characters->ForEach(&manager, [&](const sFsmCharacterShot& c, CMeshObject*) {
        sFsmCharacterShot& s = shot.Characters.emplace_back(c);
        s.Stamp = manager.Registry.GetStamp(c.Base);
      });
    }
    // The mesh entries are reused in place, so their lists keep their capacity and an entry that
    // names the same object as last time may keep its triangles.
    size_t used = 0;
    // Counts the meshes whose triangles were copied in this snapshot, not those that were kept.
    shot.CopiedMeshes = 0;
    for (CMeshObject* m = manager.DCMeshes.first; m; m = m->DCMeshesNode.next) {
      if (used == shot.Meshes.size()) shot.Meshes.emplace_back();
      // Taken after the possible emplace_back, which can move the vector's elements. Entries are
      // matched by position, so when a mesh leaves the list, those behind it move up and are
      // copied again.
      sFsmMeshShot& s = shot.Meshes[used++];
      const uint64_t stamp = manager.Registry.GetStamp(m);
      // Compared before the next lines overwrite the entry. The stamp catches a new object at an
      // old address.
      const bool sameObject = s.Object == m && s.Stamp == stamp;
      s.Object = m;
      s.Base = m;
      s.Stamp = stamp;
      s.Enabled = m->enabled != 0;
      s.Targetable = manager.IsOnTargetableList(m);
      s.WorldBox = m->worldBox;
      s.TileBox = m->GetTileBox();
      s.Holders.clear();
      // The whole chain of parents is stored, nearest first, so that the holder question can be
      // answered from the snapshot without touching live objects.
      for (const CBaseObject* up = m->belongsTo; up; up = up->belongsTo) s.Holders.push_back(up);
      s.Counts.clear();
      for (const sFsmCharacterShot& c : shot.Characters)
        s.Counts.push_back(m->PassesCollisionFilter(c.Object) ? 1 : 0);
      CMeshModel* model = m->GetCurrentMesh();
      // The null model and the animated mark each force a fresh copy once the object has a model
      // again.
      if (!model) {
        s.Triangles.clear();
        s.Model = nullptr;
        s.Animated = true;
        continue;
      }
      const bool animated = m->ComputePose(true);
      const Matrix& world = m->GetRenderMatrix();
      // The earlier animated mark matters as well: when an animation stops, the stored triangles
      // still show a moving pose and have to be copied once more.
      if (!copyAll && sameObject && !animated && !s.Animated && s.Model == model &&
          SameMatrix(s.World, world))
        continue;
      ++shot.CopiedMeshes;
      s.Model = model;
      s.World = world;
      s.Animated = animated;
      s.Triangles.clear();
      const int32_t count = model->TriangleCount();
      s.Triangles.reserve(size_t(count));
      for (int32_t t = 0; t < count; ++t) {
        float v[9];
        // Skipped triangles leave no gap, so an index into this list can differ from the model's
        // triangle number; Number keeps the latter.
        if (!m->GetPosedTriangle(t, v)) continue;
        sFsmShotTriangle& out = s.Triangles.emplace_back();
        for (int k = 0; k < 3; ++k) {
          // The corners are stored in world space as nine floats in a row, and the plane is
          // computed from these, so it is a world plane too.
          const Vector p = world * Vector(v[3 * k], v[3 * k + 1], v[3 * k + 2], 1);
          out.Corners[3 * k] = p.x, out.Corners[3 * k + 1] = p.y, out.Corners[3 * k + 2] = p.z;
        }
        float plane[4];
        PlaneFromTriangle(plane, out.Corners);
        out.Plane = Vector(plane[0], plane[1], plane[2], plane[3]);
        out.Obstacle = model->GetTriangleObstacle(t);
        out.Number = t;
        out.Material = m->GetTriangleGroundMaterial(t);
      }
    }
    // Entries past the list's end are dropped but keep nothing alive: they only name objects.
    shot.Meshes.resize(used);
  }

  // Element by element, so a matrix holding a NaN never counts as unchanged.
  static bool SameMatrix(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i)
      if (!(a.m[i] == b.m[i])) return false;
    return true;
  }

  bool GatherSources(CObjectManager* manager, int sx, int sz,
                     sFsmSources& sources) const override {
    // Without a manager of its own the caller gets the global one; the gathering fails only when
    // that is missing too.
    if (!manager) manager = gObjectManager;
    if (!manager) return false;
    // Both indices at -1 ask for the whole world, and the column test below is then skipped.
    const bool whole = sx == -1 && sz == -1;
    // Counts the nodes of the whole scene, whichever sector was asked for.
    for (CSceneIterator it(manager, GS_ALLNODES); it.Next();) ++sources.SceneObjects;
    // The sector's objects: those whose world box touches its block grown by one terrain cell.
    const float blockSize = CTerrain::kBlockSize, margin = kTerrainCellSize;
    const float sx0 = sx * blockSize - margin, sx1 = (sx + 1) * blockSize + margin;
    const float sz0 = sz * blockSize - margin, sz1 = (sz + 1) * blockSize + margin;
    for (CSceneIterator it(manager, GS_OBSTACLES); CBaseObject* object = it.Next();) {
      // Added before the sector test, so an object outside the column leaves an empty entry
      // behind, and Obstacles keeps one entry per object visited.
      sFsmSourceObject& out = sources.Obstacles.emplace_back();
      if (!whole) {
        CBoundingBox box;
        object->GetGlobalBB(box);
        if (!box.CollidesWithInfiniteColumn(sx0, sx1, sz0, sz1)) continue;
      }
      // The cast depends on GS_OBSTACLES yielding mesh objects alone.
      GatherMesh(*static_cast<CMeshObject*>(object), out);
    }
    // Paths are not filtered by sector. One that is no wall still gets an entry, without points.
    for (CPathObject* path = manager->Paths.first; path; path = path->PathsNode.next) {
      sFsmSourcePath& out = sources.Paths.emplace_back();
      out.Wall = path->Wall_path != 0;
      if (out.Wall) GatherWallPath(*path, out);
    }
    sources.Terrain = manager->Terrain;
    return true;
  }

  void DescribeGroundDecal(const CBaseObject* object, sFsmGroundDecal& decal) const override {
    decal.Strength = 1;
    if (object->kind & OBJ_MESH) {
      const sObjectBlend& blend = object->blend;
      // Strength is the product of blend factor and opacity: a factor of 0.5 with an opacity of
      // 0.4 gives 0.2. Objects that are not meshes keep 1.
      if (blend.IsActive()) decal.Strength = blend.GetFactor(CBaseObject::GetGameTicks(), 2);
      decal.Strength *= static_cast<const CMeshObject*>(object)->opacity;
    }
    object->GetGlobalBB(decal.Box);
    const float* m = object->renderMatrix.m;
    decal.CentreX = m[12];
    decal.CentreZ = m[14];
  }
};

const CFreeSpaceMapSources kSources;

}  // namespace

// The assignment is the purpose and the flag just gives it a place to run. It must stay below
// kSources, since statics of one source file are initialised in the order they are written.
static const bool kFreeSpaceMapSourcesInstalled = (CFsmSceneObjects::Installed = &kSources, true);
