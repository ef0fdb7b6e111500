#include <utility>

#include "characters/BaseCharacterObject.h"
#include "core/GeometryRoutines.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmSnapshot.h"
#include "world/MeshObject.h"
#include "world/ObjectManager.h"

int sFsmSnapshot::FindCharacter(const CBaseCharacterObject* character) const {
  for (size_t i = 0; i < Characters.size(); ++i)
    if (Characters[i].Object == character) return int(i);
  return -1;
}

bool sFsmSnapshot::MeshCounts(const sFsmMeshShot& mesh,
                              const CBaseCharacterObject* character) const {
  if (!character) return true;
  const int i = FindCharacter(character);
  // A character the frame did not list has no filter data: the mesh counts, as for none.
  return i < 0 || size_t(i) >= mesh.Counts.size() || mesh.Counts[size_t(i)] != 0;
}

std::shared_ptr<const sFsmSnapshot> sFsmSnapshot::Take(CObjectManager& manager) {
  auto shot = std::make_shared<sFsmSnapshot>();
  for (CBaseCharacterObject* c = manager.Characters.first; c; c = c->CharactersNode.next) {
    sFsmCharacterShot& s = shot->Characters.emplace_back();
    s.Object = c;
    s.Stamp = manager.Registry.GetStamp(c);
    s.Enabled = c->enabled != 0;
    s.Dead = c->Dead != 0;
    c->GetTileForm(s.Form);
    s.WorldBox = c->worldBox;
    s.TileBox = c->GetTileBox();
    s.VerticalOffset = c->VerticalOffset;
  }
  for (CMeshObject* m = manager.DCMeshes.first; m; m = m->DCMeshesNode.next) {
    sFsmMeshShot& s = shot->Meshes.emplace_back();
    s.Object = m;
    s.Stamp = manager.Registry.GetStamp(m);
    s.Enabled = m->enabled != 0;
    s.Targetable = manager.IsOnTargetableList(m);
    s.WorldBox = m->worldBox;
    s.TileBox = m->GetTileBox();
    for (CBaseCharacterObject* c = manager.Characters.first; c; c = c->CharactersNode.next)
      s.Counts.push_back(m->PassesCollisionFilter(c) ? 1 : 0);
    CMeshModel* model = m->GetCurrentMesh();
    if (!model) continue;
    m->ComputePose(true);
    const Matrix& world = m->GetRenderMatrix();
    const int32_t count = model->TriangleCount();
    s.Triangles.reserve(size_t(count));
    for (int32_t t = 0; t < count; ++t) {
      float v[9];
      if (!m->GetPosedTriangle(t, v)) continue;
      sFsmShotTriangle& out = s.Triangles.emplace_back();
      for (int k = 0; k < 3; ++k) {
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
  return shot;
}

void CFsmSnapshotHolder::Publish(std::shared_ptr<const sFsmSnapshot> snapshot) {
  std::shared_ptr<const sFsmSnapshot> old;
  {
    std::lock_guard<std::mutex> hold(Lock);
    old = std::exchange(Latest, std::move(snapshot));
  }
  // The old one goes outside the lock; a reader may still hold it.
}

std::shared_ptr<const sFsmSnapshot> CFsmSnapshotHolder::Get() const {
  std::lock_guard<std::mutex> hold(Lock);
  return Latest;
}

void CFreeSpaceMap::PublishSnapshot(CObjectManager& manager) {
  Snapshots.Publish(sFsmSnapshot::Take(manager));
}
