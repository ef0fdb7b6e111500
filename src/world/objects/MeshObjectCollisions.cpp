// The mesh object in movement and collision: static obstacle, ray target, dynamically colliding
// mesh (doors, traps, machines) and platform carrying the characters that stand on it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/RayShootTriangleInfo.h"
#include "render/IndexList.h"
#include "render/VertexData.h"
#include "script/LuaSystem.h"
#include "world/manager/CharacterHooks.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

// Obstacle values 0 and 3 never collide with characters.
bool CollidesWithCharacters(int32_t obstacle) { return obstacle != 0 && obstacle != 3; }

// The triangles that collide, in the model's order with its obstacle values: where the object
// poses its own vertex data in its own space and that data holds the model's triangles, their
// posed corners, else the model's (which a pose without vertex data moves itself).
class CCollisionTriangles {
 public:
  // Posed corners are taken only when the triangle counts agree, because an index must mean the
  // same triangle here and in the model, which supplies the obstacle values either way. With 200
  // posed triangles against 180 in the model, posed stays null and the model's corners are used.
  // Only a reference and a pointer are kept, so build it for one query and drop it.
  CCollisionTriangles(CMeshObject& object, const CMeshModel& model) : model(model) {
    const CVertexData* data = object.GetPoseVertexData();
    if (data && data->positions && data->indexGroups && !data->transformPositions &&
        data->GetTriangleCount() == model.TriangleCount())
      posed = data;
  }
  int32_t Count() const { return model.TriangleCount(); }
  int32_t Obstacle(int32_t t) const { return model.GetTriangleObstacle(t); }
  // False means the triangle has no usable corners. v may be partly written by then, so callers
  // skip the triangle instead of reading it.
  bool Corners(int32_t t, float v[9]) const {
    if (!posed) return model.GetTriangleVertices(t, v);
    int corners[3];
    if (!posed->indexGroups->GetTriangle(t, corners)) return false;
    for (int k = 0; k < 3; ++k) {
      if (corners[k] < 0 || corners[k] >= posed->vertexCount) return false;
      // Positions lie four floats apart and the fourth is not read: vertex 5 starts at float 20.
      const float* p = posed->positions + size_t(corners[k]) * 4;
      v[3 * k] = p[0], v[3 * k + 1] = p[1], v[3 * k + 2] = p[2];
    }
    return true;
  }

 private:
  const CMeshModel& model;
  const CVertexData* posed = nullptr;
};

// The unit normal of the corners and -(n . first corner); (1, 0, 0, -x) for a degenerate one.
Vector TrianglePlane(const float v[9]) {
  const CVector3 c0(v[0], v[1], v[2]);
  // The normal follows the corner order, so swapping two corners flips the plane. Corners (0,0,3),
  // (1,0,3), (0,1,3) give the plane (0, 0, 1, -3).
  const CVector3 n = (CVector3(v[3], v[4], v[5]) - c0).cross(CVector3(v[6], v[7], v[8]) - c0);
  const float length = n.length();
  if (length == 0) return Vector(1, 0, 0, -c0.x);
  const CVector3 unit = n / length;
  return Vector(unit.x, unit.y, unit.z, -unit.dot(c0));
}

// Separating-axis test of a triangle against an axis-aligned box; touching counts.
bool TriangleTouchesBox(const float v[9], const CBoundingBox& box) {
  const float c[3] = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      (box.min.z + box.max.z) * 0.5f};
  const float h[3] = {(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                      (box.max.z - box.min.z) * 0.5f};
  // Relative to the box centre, the box projects onto an axis as the symmetric span -r to r, which
  // keeps the test below to two comparisons.
  float p[3][3];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) p[k][i] = v[3 * k + i] - c[i];
  // The axis need not have unit length, since r and the triangle's span lo to hi scale alike. With
  // r = 1 a span of 1 to 4 still touches, while 1.01 to 4 is separated.
  const auto separated = [&](const float a[3]) {
    const float r = h[0] * std::fabs(a[0]) + h[1] * std::fabs(a[1]) + h[2] * std::fabs(a[2]);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const auto& q : p) {
      const float d = q[0] * a[0] + q[1] * a[1] + q[2] * a[2];
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    return lo > r || hi < -r;
  };
  float edges[3][3];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) edges[k][i] = p[(k + 1) % 3][i] - p[k][i];
  for (int axis = 0; axis < 3; ++axis) {
    float a[3] = {0, 0, 0};
    a[axis] = 1;
    if (separated(a)) return false;
  }
  const float normal[3] = {edges[0][1] * edges[1][2] - edges[0][2] * edges[1][1],
                           edges[0][2] * edges[1][0] - edges[0][0] * edges[1][2],
                           edges[0][0] * edges[1][1] - edges[0][1] * edges[1][0]};
  // A triangle without area gives a zero normal. Then r, lo and hi are all 0, nothing is
  // separated, and the other axes decide.
  if (separated(normal)) return false;
  // The nine products of triangle edges and box axes catch a triangle that passes diagonally by an
  // edge of the box. Without them it would count as touching.
  for (const auto& e : edges) {
    for (int axis = 0; axis < 3; ++axis) {
      float u[3] = {0, 0, 0};
      u[axis] = 1;
      const float a[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2],
                          u[0] * e[1] - u[1] * e[0]};
      if (separated(a)) return false;
    }
  }
  return true;
}

bool IsGameRunning() { return gObjectManager && gObjectManager->GameStartFrequency != 0; }

// Whether the character fits at the position (the character itself and `ignore` aside).
bool CharacterFits(const CListedCharacter* character, const Vector& at, const CBaseObject* ignore) {
  // With no hook installed the answer is true, so callers then take the first position they try.
  return !gCharacterHooks.characterFits || gCharacterHooks.characterFits(character, at, ignore);
}

bool Alive(const CBaseObject* o, uint64_t stamp) {
  // Stamp 0 marks an object that had no stamp when it was asked for, and it counts as alive. A
  // nonzero stamp needs the manager to confirm it.
  return !stamp || (gObjectManager && gObjectManager->Registry.IsAlive(o, stamp));
}

uint64_t StampOf(const CBaseObject* o) {
  return gObjectManager ? gObjectManager->Registry.GetStamp(o) : 0;
}

// The damage call a character gets from the mesh that hit or trapped it; false when the script
// deleted the mesh.
bool HandDamage(CMeshObject& mesh, CBaseObject* character) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return true;
  // The stamp is taken before the script runs, because afterwards the mesh may no longer exist and
  // must not be read to find out.
  const uint64_t stamp = StampOf(&mesh);
  manager->ScriptHost->CallMethodString(character, "ApplyDamageStd", "HitDCObject");
  return Alive(&mesh, stamp);
}

}  // namespace

bool CMeshObject::GetPosedTriangle(int32_t triangle, float corners[9]) {
  const CMeshModel* model = GetCurrentMesh();
  return model && CCollisionTriangles(*this, *model).Corners(triangle, corners);
}

bool CMeshObject::IsPlatform() const {
  const CMeshTemplate* mesh = GetMeshTemplate();
  return mesh && mesh->Is_platform && mesh->Has_dynamic_collisions;
}

// A mesh with dynamic collisions or a Havok destroyable one is no static obstacle, even if its own
// Obstacle is OBSTACLE_TRUE. Otherwise the object's value wins over the template's, except
// OBSTACLE_TEMPLATE_DEFAULT, which defers to Has_static_collisions.
bool CMeshObject::IsObstacle() const {
  const CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh) return Obstacle == OBSTACLE_TRUE;
  if (mesh->Has_dynamic_collisions || mesh->In_Havok_destroyable) return false;
  if (Obstacle == OBSTACLE_TEMPLATE_DEFAULT) return mesh->Has_static_collisions != 0;
  return Obstacle == OBSTACLE_TRUE;
}

bool CMeshObject::PassesCollisionFilter(const CBaseCharacterObject* character) const {
  return !gCharacterHooks.passesCollisionFilter ||
         gCharacterHooks.passesCollisionFilter(*this, character);
}

void CMeshObject::JoinCollisionLists() {
  CObjectManager* manager = gObjectManager;
  const CMeshTemplate* mesh = GetMeshTemplate();
  if (!manager || !mesh || !mesh->Has_dynamic_collisions) return;
  manager->AddObjectToDCMeshesList(this);
  if (mesh->Is_platform) manager->AddObjectToPlatformsList(this);
}

// Both lists are asked without looking at the template, so the removal does not depend on the
// flags still being what they were on joining.
void CMeshObject::LeaveCollisionLists() {
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromDCMeshesList(this);
    manager->RemoveObjectFromPlatformsList(this);
  }
}

// A character is listed once at most; a second entry would make CarryRiders handle it twice for
// one platform move.
void CMeshObject::AddRider(CListedCharacter* character) {
  if (character && std::find(riders.begin(), riders.end(), character) == riders.end())
    riders.push_back(character);
}

void CMeshObject::RemoveRider(const CBaseObject* character) {
  riders.erase(std::remove(riders.begin(), riders.end(), character), riders.end());
}

bool CMeshObject::IntersectRay(const Vector& start, const Vector& end, sRayShootTriangleInfo& hit,
                               int flags) {
  CMeshModel* model = GetCurrentMesh();
  if (!model || model->TriangleCount() == 0) return false;
  const CCollisionTriangles triangles(*this, *model);
  const int32_t count = triangles.Count();
  // Moving the two ends into object space is cheaper than moving the triangles out. An affine
  // transform keeps fractions along a line, so the f found here also holds for the world segment.
  const Vector s = inverseRenderMatrix * Vector(start.x, start.y, start.z, 1);
  const Vector e = inverseRenderMatrix * Vector(end.x, end.y, end.z, 1);
  const float d[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
  float best = FLT_MAX;
  bool found = false;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t obstacle = triangles.Obstacle(t);
    // Obstacle 0 is hit only with flag 0x8000. Flag 0x400 lets the ray through obstacle 2, and
    // 0x40000 through 2 and 4.
    if (!(flags & 0x8000) && obstacle == 0) continue;
    if ((flags & 0x400) && obstacle == 2) continue;
    if ((flags & 0x40000) && (obstacle == 2 || obstacle == 4)) continue;
    float v[9];
    if (!triangles.Corners(t, v)) continue;
    const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
    const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    const float pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                         d[0] * e2[1] - d[1] * e2[0]};
    const float det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
    // A determinant near zero means a ray parallel to the triangle or a triangle without area, and
    // it could not be divided by. Taking the absolute value lets both faces be hit.
    if (std::fabs(det) < 1e-6f) continue;
    const float inv = 1.0f / det;
    const float tv[3] = {s.x - v[0], s.y - v[1], s.z - v[2]};
    const float u = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) * inv;
    if (u < 0 || u > 1) continue;
    const float qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                         tv[0] * e1[1] - tv[1] * e1[0]};
    const float w = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) * inv;
    if (w < 0 || u + w > 1) continue;
    const float f = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) * inv;
    // A start point lying on the triangle is no hit. The fraction is not capped at 1, so a hit
    // past the end point is reported with a larger value.
    if (!(f > 0 && f < best)) continue;
    best = f;
    found = true;
    // The point is in world space while the plane below stays in object space. A ray from z = 0 to
    // z = 10 meeting a triangle at z = 4 has f = 0.4.
    hit.point[0] = start.x + f * (end.x - start.x);
    hit.point[1] = start.y + f * (end.y - start.y);
    hit.point[2] = start.z + f * (end.z - start.z);
    hit.fraction = f;
    const Vector plane = TrianglePlane(v);
    hit.plane[0] = plane.x;
    hit.plane[1] = plane.y;
    hit.plane[2] = plane.z;
    hit.plane[3] = plane.w;
    hit.triangle = t;
    hit.u = u;
    hit.v = w;
    hit.material = obstacle;
    // With this flag the first hit in triangle order is enough, which need not be the nearest.
    if (flags & 0x2000) return true;
  }
  return found;
}

namespace {

// Whether a triangle that collides with characters touches the object-space box.
bool AnyTriangleTouches(const CCollisionTriangles& triangles, const CBoundingBox& box) {
  const int32_t count = triangles.Count();
  for (int32_t t = 0; t < count; ++t) {
    if (!CollidesWithCharacters(triangles.Obstacle(t))) continue;
    float v[9];
    if (triangles.Corners(t, v) && TriangleTouchesBox(v, box)) return true;
  }
  return false;
}

}  // namespace

bool CMeshObject::IsAnyTriangleInTileBox(const COctBox& tileBox) {
  CMeshModel* model = GetCurrentMesh();
  if (!model) return false;
  CBoundingBox world;
  // Tiles are 5 units wide, the maximum tile is included, and height tile 1024 starts at y = 0.
  // Tile (2, 1024, 0) alone covers x 10 to 15, y 0 to 5 and z 0 to 5.
  world.min.Set(tileBox.min.x * 5.0f, (tileBox.min.y - 1024) * 5.0f, tileBox.min.z * 5.0f, 1);
  world.max.Set((tileBox.max.x + 1) * 5.0f, (tileBox.max.y - 1023) * 5.0f,
                (tileBox.max.z + 1) * 5.0f, 1);
  ComputePose(true);
  CBoundingBox local;
  local.Expand(world, inverseRenderMatrix);
  return AnyTriangleTouches(CCollisionTriangles(*this, *model), local);
}

// Returns true only when a DC_STOPS mesh touches a character and must wait. A DC_KILLS_CHARACTER
// mesh deals its damage, goes on to the next character and ends with false.
bool CMeshObject::TestCharacterCollisions(float step) {
  CObjectManager* manager = gObjectManager;
  CMeshModel* model = GetCurrentMesh();
  if (!enabled || !manager || !model) return false;
  bool posed = false;
  for (CListedCharacter* c = manager->Characters.first; c;) {
    CListedCharacter* next = c->CharactersNode.next;
    // The next character is noted with its stamp up front, because the damage script may delete
    // characters, including the current one.
    const uint64_t nextStamp = next ? StampOf(next) : 0;
    if (!(gCharacterHooks.isDead && gCharacterHooks.isDead(c)) && c->enabled &&
        PassesCollisionFilter(c->Character())) {
      CBoundingBox form;
      c->GetTileForm(form);
      // The world boxes are compared first, so the pose is computed only once a character is near,
      // and once per call.
      if (form.CollidesWithAABB(worldBox)) {
        if (!posed) ComputePose(true);
        posed = true;
        CBoundingBox local;
        local.Expand(form, inverseRenderMatrix);
        if (AnyTriangleTouches(CCollisionTriangles(*this, *model), local)) {
          if (DCBehaviour == CMeshTemplate::DC_STOPS) {
            // This frame does not count for the animation: it waits for the character to leave.
            const CGameTime delay(int64_t(std::llround(step * CGlobalTimer::GetFrequency())));
            // Shifting start and origin by the same delay leaves the animation's elapsed time as
            // it was. At 1000 ticks a second, a step of 0.02 moves both by 20.
            for (sAnimChannel& ch : channels) {
              ch.start += delay;
              ch.origin += delay;
            }
            return true;
          }
          // A false result means the mesh itself is gone, so the method leaves without touching
          // another member.
          if (DCBehaviour == CMeshTemplate::DC_KILLS_CHARACTER && !HandDamage(*this, c))
            return false;
        }
      }
    }
    if (next && !Alive(next, nextStamp)) break;
    c = next;
  }
  return false;
}

void CMeshObject::FreeStuckCharacter(CListedCharacter* character, const Vector& position) {
  // Heights from 0 to 1.9 above the position are tried in steps of 0.1, lowest first.
  for (int i = 0; i < 20; ++i) {
    const Vector at(position.x, position.y + 0.1f * float(i), position.z, 1);
    if (CharacterFits(character, at, nullptr)) {
      gCharacterHooks.moveCharacterTo(character, at, nullptr);
      return;
    }
  }
  // The character's own rescue searches wider; only a character it cannot free is hurt.
  const uint64_t stamp = StampOf(character);
  if (gCharacterHooks.rescueCharacter && gCharacterHooks.rescueCharacter(character, stamp)) return;
  // The script may delete this mesh here and the result is dropped, so callers check for that
  // themselves, as PushCharacters and CarryRiders do.
  HandDamage(*this, character);
}

void CMeshObject::PushCharacters(const Vector& newPosition) {
  CObjectManager* manager = gObjectManager;
  CMeshModel* model = GetCurrentMesh();
  if (!manager || !model) return;
  // The movement is measured from Position, so this has to run before the new position is stored.
  const Vector delta(newPosition.x - Position.x, newPosition.y - Position.y,
                     newPosition.z - Position.z, 0);
  if (delta.x == 0 && delta.y == 0 && delta.z == 0) return;
  const uint64_t ownStamp = StampOf(this);
  bool posed = false;
  for (CListedCharacter* c = manager->Characters.first; c;) {
    CListedCharacter* next = c->CharactersNode.next;
    const uint64_t nextStamp = next ? StampOf(next) : 0;
    // Riders are left out because CarryRiders moves them after the platform; pushed here as well,
    // they would get the movement twice.
    if (std::find(riders.begin(), riders.end(), c) == riders.end()) {
      CBoundingBox form;
      c->GetTileForm(form);
      // The box is stretched against the movement to cover the whole relative path. For a mesh
      // moving by x + 2, a form at x 5 to 6 sweeps 3 to 6.
      CBoundingBox sweep = form;
      sweep.Expand(form.min.x - delta.x, form.min.y - delta.y, form.min.z - delta.z);
      sweep.Expand(form.max.x - delta.x, form.max.y - delta.y, form.max.z - delta.z);
      if (sweep.CollidesWithAABB(worldBox)) {
        if (!posed) ComputePose(true);
        posed = true;
        // The object stands still in its own space and the character moves against it: the
        // first of the sweep's steps whose box meets a triangle.
        constexpr int kSteps = 16;
        float f = 1;
        for (int k = 0; k <= kSteps; ++k) {
          const float s = float(k) / kSteps;
          CBoundingBox at = form;
          at.min.x -= s * delta.x, at.min.y -= s * delta.y, at.min.z -= s * delta.z;
          at.max.x -= s * delta.x, at.max.y -= s * delta.y, at.max.z -= s * delta.z;
          CBoundingBox local;
          local.Expand(at, inverseRenderMatrix);
          if (AnyTriangleTouches(CCollisionTriangles(*this, *model), local)) {
            f = s;
            break;
          }
        }
        // The character gets the part of the movement left after contact. Contact at step 4 of 16
        // gives f = 0.25, so a move of 2 pushes it by 1.5; contact from the start pushes it the
        // full 2.
        const Vector moved(c->Position.x + (1 - f) * delta.x, c->Position.y + (1 - f) * delta.y,
                           c->Position.z + (1 - f) * delta.z, 1);
        // f stays 1 without contact, and contact at the very last step gives 1 too; neither
        // pushes.
        if (f < 1) {
          // The mesh is ignored because it still stands at its old place.
          if (CharacterFits(c, moved, this)) {
            gCharacterHooks.moveCharacterTo(c, moved, nullptr);
          } else {
            FreeStuckCharacter(c, moved);
            if (!Alive(this, ownStamp)) return;
          }
        }
      }
    }
    if (next && !Alive(next, nextStamp)) break;
    c = next;
  }
}

namespace {

// The rider's matrix after its platform moved from one world matrix to another.
void CarryRider(CMeshObject& platform, CListedCharacter* rider, const Matrix& oldInverse) {
  Matrix relative, moved;
  // The rider is expressed in the platform's old space and put back through its new matrix, so it
  // also follows a turn. A rider at x = 3 on a platform going from 1 to 4 is 2 away and lands at
  // 6.
  relative.Mult(oldInverse, rider->GetRenderMatrix());
  moved.Mult(platform.GetRenderMatrix(), relative);
  Vector position, rotation, scale;
  moved.DecomposeLocationMatrix(position, rotation, scale);
  rotation.CorrectRotation();
  Vector at(position.x, position.y, position.z, 1);
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (CharacterFits(rider, at, nullptr)) {
      gCharacterHooks.moveCharacterTo(rider, at, &platform);
      rider->SetRotation(rotation);
      return;
    }
    // Only the platform itself is in the way: it rises under the rider.
    if (!CharacterFits(rider, at, &platform)) break;
    at.y += 0.01f;
  }
  // The platform could not be cleared within ten small lifts, or something else blocks the rider,
  // so the search goes on from the height reached.
  platform.FreeStuckCharacter(rider, at);
}

// Every live rider follows the platform; false when a script deleted the platform meanwhile.
bool CarryRiders(CMeshObject& platform, const Matrix& oldInverse) {
  platform.UpdateTileBox();
  const uint64_t stamp = StampOf(&platform);
  // The loop runs over a copy, since moving a character can change the platform's rider list.
  const std::vector<CBaseObject*> carried = platform.riders;
  for (CBaseObject* o : carried) {
    // The stamp is looked up before kind is read, so an unregistered rider is skipped without
    // being dereferenced.
    if (!StampOf(o) || !(o->kind & OBJ_CHARACTER)) continue;
    CarryRider(platform, static_cast<CListedCharacter*>(o), oldInverse);
    if (!Alive(&platform, stamp)) return false;
  }
  return true;
}

}  // namespace

void CMeshObject::SetPosition(const Vector& point) {
  if (!IsPlatform() || !IsGameRunning()) {
    CBaseObject::SetPosition(point);
    return;
  }
  // The order matters: keep the old inverse for the riders, push bystanders while Position is
  // still the old one, move the platform, then carry the riders. The push can run a script that
  // deletes the platform, hence the check between.
  const Matrix oldInverse = inverseRenderMatrix;
  const uint64_t stamp = StampOf(this);
  PushCharacters(point);
  if (!Alive(this, stamp)) return;
  CBaseObject::SetPosition(point);
  CarryRiders(*this, oldInverse);
}

// Turning carries the riders but pushes no bystanders, unlike SetPosition.
void CMeshObject::SetRotation(const Vector& angles) {
  if (!IsPlatform() || !IsGameRunning()) {
    CBaseObject::SetRotation(angles);
    return;
  }
  const Matrix oldInverse = inverseRenderMatrix;
  CBaseObject::SetRotation(angles);
  CarryRiders(*this, oldInverse);
}

void CMeshObject::ReplacePlatform() {
  if (!IsGameRunning()) return;
  // With the current inverse the relative movement is nil, so riders keep their places unless they
  // no longer fit there, in which case they are lifted or freed.
  if (!CarryRiders(*this, inverseRenderMatrix)) return;
  const std::vector<CBaseObject*> carried = riders;
  for (CBaseObject* o : carried) {
    if (!StampOf(o) || !(o->kind & OBJ_CHARACTER)) continue;
    if (gCharacterHooks.settleRider) gCharacterHooks.settleRider(static_cast<CListedCharacter*>(o));
  }
}
