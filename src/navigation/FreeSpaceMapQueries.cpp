// The free-space map's ray shooting and box queries against everything solid: characters,
// targetable objects, the scene's object list, dynamic-collision meshes and the map's own
// triangles.
//
// On the main thread the passes read the live objects; on the path finder's thread they read the
// frame's snapshot instead (FsmSnapshot.h) and never pose a mesh, so the targetable and object-
// list passes, which need live objects, run on the main thread alone.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/GeometryRoutines.h"
#include "core/StatsTable.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/FsmQueryObjects.h"
#include "navigation/FsmSceneObjects.h"
#include "navigation/FsmSegmentWalker.h"
#include "navigation/NavigationCharacters.h"
#include "properties/GameDebugFeel.h"

using namespace fsm_query;

namespace {

// The covered world: what lies outside it is in no sector.
constexpr float kWorldLow[3] = {0, -5120, 0};
// Width and depth run from 0 to 10240 while height is centred on 0. The height span is the same
// -5120 to 5120 that InsertTriangle gives its column boxes, so a walk clipped to these bounds
// covers the heights at which triangles are entered.
constexpr float kWorldHigh[3] = {10240, 5120, 10240};
constexpr int kHeightReach = 300;  // how far below a point GetHeightAt looks for a mesh

bool Finite(const CVector3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The object when it still lives: the same life as when it was hit, or, for an output a query
// left without its stamp (a map of another kind), any life at that address.
template <class T>
T* AliveOrNone(T* object, const CBaseObject* base, uint64_t stamp) {
  // Without an installed scene nobody can say whether the object still lives, so the answer is
  // none rather than a pointer that may be stale.
  if (!object || !CFsmSceneObjects::Installed) return nullptr;
  return CFsmSceneObjects::Installed->IsAlive(base, stamp) ? object : nullptr;
}

// A plane of an object's model space in world space: the inverse's transpose, normalised.
Vector PlaneToWorld(const Matrix& inverse, const Vector& plane) {
  // The plane is multiplied as a row by the inverse matrix, since a world point lies on the world
  // plane exactly when its model-space image lies on the model plane. For a model moved up by 5,
  // the inverse's last column is (0, -5, 0, 1), so the plane (0, 1, 0, -3) gets w = -5 - 3 = -8:
  // height 3 in the model is height 8 in the world.
  Vector world;
  for (int j = 0; j < 4; ++j) {
    const Vector& column = inverse[j];
    world[j] = column.x * plane.x + column.y * plane.y + column.z * plane.z + column.w * plane.w;
  }
  // The length is taken from the normal alone, without w. A plane with no normal is left unscaled,
  // which avoids a division by zero.
  const float length = std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z);
  if (length > 0) world = world * (1 / length);
  return world;
}

CVector3 Transform(const Matrix& m, const CVector3& p) { return CVector3(m * Vector(p)); }

// The obstacle values a segment test passes through, by its flags.
bool SegmentPasses(int32_t obstacle, int flags) {
  // Value 0 is settled first, so the bullet and sight flags have no say in it. Value 2 lets both
  // bullets and sight through, value 4 only sight: with INTERSECT_AS_BULLET alone a triangle of
  // value 4 still stops the segment. Other values stop every segment.
  if (obstacle == 0) return !(flags & INTERSECT_ALSO_TRANSPARENT);
  if ((flags & INTERSECT_AS_BULLET) && obstacle == 2) return true;
  return (flags & INTERSECT_AS_SIGHT) && (obstacle == 2 || obstacle == 4);
}

// The nearest hit a pass or a query has kept so far.
struct sLineHit {
  // Fractions run along the whole segment, and 1 stands for no hit. As hits must be strictly
  // smaller, one exactly at the far end does not count.
  float t = 1;
  Vector plane{0, 0, 0, 0};
  CVector3 point{0, 0, 0};
  int kind = CI_NONE;
};

// The segment from -> to against a world triangle: the fraction, u and v of a hit (two-sided,
// determinant epsilon 1e-6).
bool SegmentMeetsTriangle(const float* v, const CVector3& from, const CVector3& delta, float& f,
                          float& u, float& w) {
  const float origin[3] = {from.x, from.y, from.z};
  const float direction[3] = {delta.x, delta.y, delta.z};
  float hit[3];
  if (!RayTriangleIntersect(v, origin, direction, f, hit)) return false;
  // The barycentric coordinates of the hit, for the triangle record.
  const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
  const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
  const float p[3] = {hit[0] - v[0], hit[1] - v[1], hit[2] - v[2]};
  // The hit relative to the first corner is written as u * e1 + w * e2 and solved from the dot
  // products with both edges. With e1 = (2, 0, 0), e2 = (0, 4, 0) and p = (1, 1, 0): d11 = 4, d22
  // = 16, d12 = 0, p1 = 2, p2 = 4 and det = 64, so u = 32 / 64 = 0.5 and w = 16 / 64 = 0.25.
  const float d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
  const float d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
  const float d22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
  const float p1 = p[0] * e1[0] + p[1] * e1[1] + p[2] * e1[2];
  const float p2 = p[0] * e2[0] + p[1] * e2[1] + p[2] * e2[2];
  const float det = d11 * d22 - d12 * d12;
  // A triangle without area has a determinant of 0; its coordinates become 0 instead of the result
  // of a division by zero.
  u = det != 0 ? (d22 * p1 - d12 * p2) / det : 0;
  w = det != 0 ? (d11 * p2 - d12 * p1) / det : 0;
  return true;
}

// The segment against a mesh's triangles: the nearest hit with 0 < t (the first one with
// INTERSECT_BOOLEANTRIANGLE), in world space, with the triangle's material.
bool SegmentMeetsMesh(const sMeshView& mesh, const CVector3& from, const CVector3& to, int flags,
                      sRayShootTriangleInfo& hit, uint8_t& material) {
  // A live mesh is posed and shot through the scene, which must be installed. Its hit comes back
  // with the plane in model space, so the plane is the one value converted here; point and
  // fraction go on as they are.
  if (mesh.Live) {
    const CFsmSceneObjects& scene = *CFsmSceneObjects::Installed;
    if (!scene.PosedRay(mesh.Live, Vector(from), Vector(to), hit, flags)) return false;
    const Vector plane =
        PlaneToWorld(scene.InverseMatrix(mesh.Live),
                     Vector(hit.plane[0], hit.plane[1], hit.plane[2], hit.plane[3]));
    for (int k = 0; k < 4; ++k) hit.plane[k] = plane[k];
    material = scene.GroundMaterial(mesh.Live, hit.triangle);
    return true;
  }
  const CVector3 delta = to - from;
  // The search starts without an upper limit. Callers compare the fraction with their own best,
  // which is never above 1, so a hit beyond the segment's end is dropped there.
  float best = FLT_MAX;
  bool found = false;
  // The snapshot's triangles are already in world space, so the segment and the stored planes are
  // used without conversion.
  for (const sFsmShotTriangle& t : mesh.Shot->Triangles) {
    if (SegmentPasses(t.Obstacle, flags)) continue;
    float f, u, w;
    if (!SegmentMeetsTriangle(t.Corners, from, delta, f, u, w) || !(f > 0 && f < best)) continue;
    best = f;
    found = true;
    const CVector3 point = from + delta * f;
    hit.point[0] = point.x, hit.point[1] = point.y, hit.point[2] = point.z;
    hit.fraction = f;
    for (int k = 0; k < 4; ++k) hit.plane[k] = t.Plane[k];
    hit.triangle = t.Number;
    hit.u = u;
    hit.v = w;
    // The record's material field takes the obstacle value; the ground material travels separately
    // through the material argument.
    hit.material = t.Obstacle;
    material = t.Material;
    // For a yes-or-no question any hit will do, so the fraction returned here need not be the
    // nearest.
    if (flags & INTERSECT_BOOLEANTRIANGLE) break;
  }
  return found;
}

// ---- The map's cells ----

// The ray from + s (to - from) against the triangles of column (x, z) in the cells low..high:
// the smallest s in [0, 1). Nothing when an exclusion box covers the column where a leaf lies.
bool CellTest(const CFreeSpaceMap& map, sFsmQueryContext& context, int x, int z, int low,
              int high, const CVector3& from, const CVector3& delta, int flags,
              const COctBox* exclusion, float& best, int& triangle, CVector3& point) {
  const sFsmCell* column = map.GetColumn(x, z);
  if (!column) return false;
  bool found = false;
  const float origin[3] = {from.x, from.y, from.z};
  const float direction[3] = {delta.x, delta.y, delta.z};
  // The range is counted in 64 bits so that first plus count cannot wrap, and each index is
  // checked against the array before it is used. An empty column has count 0 and ends the loop at
  // once.
  for (int64_t l = column->first; l < int64_t(column->first) + column->count; ++l) {
    if (l < 0 || l >= map.Leaves.count) break;
    const sFsmLeaf& leaf = map.Leaves.data[l];
    // Bottom and top are both inclusive: a leaf of cells 3 to 5 is met by a walk at cell 5 but not
    // by one at cell 6.
    if (leaf.bottom > high || leaf.top < low) continue;
    if (exclusion && x >= exclusion->min.x && x <= exclusion->max.x && z >= exclusion->min.z &&
        z <= exclusion->max.z && leaf.bottom <= exclusion->max.y && leaf.top >= exclusion->min.y)
      return false;
    for (int64_t i = leaf.first; i < int64_t(leaf.first) + leaf.count; ++i) {
      if (i < 0 || i >= map.Indices.count) break;
      const int n = map.Indices.data[i];
      if (n < 0 || n >= map.TriangleList.Triangles.count || n >= map.TriangleList.Infos.count ||
          n >= context.Stamps.count)
        continue;
      // A triangle is listed in every leaf it touches. The ray is tested over its whole length and
      // not clipped to the cell, so a second test in the same visit would give the same answer;
      // the stamp saves it.
      if (context.Stamps.data[n] == context.Stamp) continue;
      if (SegmentPasses(map.TriangleList.Infos.data[n].kind, flags)) continue;
      context.Stamps.data[n] = context.Stamp;
      float corners[9], s, hit[3];
      // The copy relies on the triangle record beginning with its nine corner floats, in the order
      // a, b, c.
      std::memcpy(corners, &map.TriangleList.Triangles.data[n], sizeof corners);
      // The best fraction is both input and output, so a hit must beat what earlier leaves gave. A
      // hit at exactly 0 is accepted here; IntersectLine later refuses it.
      if (!RayTriangleIntersect(corners, origin, direction, s, hit) || !(s >= 0 && s < best))
        continue;
      best = s;
      triangle = n;
      point.Set(hit[0], hit[1], hit[2]);
      found = true;
    }
  }
  return found;
}

// The part [s0, s1] of from + s delta, s in [0, 1], inside the covered world; false when none.
bool ClipToWorld(const CVector3& from, const CVector3& delta, float& s0, float& s1) {
  // Each axis narrows the range to the stretch between its two world bounds. A segment starting at
  // x = -100 with a delta of 400 enters at 100 / 400 = 0.25 and would leave at 10340 / 400 =
  // 25.85, so x leaves it the range 0.25 to 1.
  s0 = 0;
  s1 = 1;
  for (int a = 0; a < 3; ++a) {
    // A segment parallel to the bounds never crosses them: it is inside for its whole length or
    // not at all, and dividing by its delta would fail.
    if (delta[a] == 0) {
      if (from[a] < kWorldLow[a] || from[a] > kWorldHigh[a]) return false;
      continue;
    }
    float enter = (kWorldLow[a] - from[a]) / delta[a];
    float leave = (kWorldHigh[a] - from[a]) / delta[a];
    // A negative delta meets the high bound first, so the two fractions change places.
    if (enter > leave) std::swap(enter, leave);
    s0 = std::max(s0, enter);
    s1 = std::min(s1, leave);
    // The axes have no common stretch left, so the segment passes the world by.
    if (s0 > s1) return false;
  }
  return true;
}

// The map pass: the first cell along the segment whose triangles it meets.
bool MapPass(const CFreeSpaceMap& map, sFsmQueryContext& context, bool mainThread,
             const CVector3& from, const CVector3& to, int flags, const COctBox* exclusion,
             float& s, int& triangle, CVector3& point) {
  // This has to come before any CellTest, which skips triangles carrying the current stamp; with
  // the previous visit's stamp, triangles tested then would be missed now.
  map.BeginVisit();
  const CVector3 delta = to - from;
  s = 1;
  const int fx = CFreeSpaceMap::CellX(from.x), fz = CFreeSpaceMap::CellZ(from.z);
  // When both ends share a column, one test over the height range between them replaces the walk.
  // The range is sorted because the segment may run downwards.
  if (fx == CFreeSpaceMap::CellX(to.x) && fz == CFreeSpaceMap::CellZ(to.z)) {
    const int fy = CFreeSpaceMap::CellY(from.y), ty = CFreeSpaceMap::CellY(to.y);
    return CellTest(map, context, fx, fz, std::min(fy, ty), std::max(fy, ty), from, delta, flags,
                    exclusion, s, triangle, point);
  }
  // Outside the covered world every cell is empty: the walk keeps to the part inside.
  float s0, s1;
  if (!ClipToWorld(from, delta, s0, s1)) return false;
  CFsmSegmentWalker walker;
  // Only the walk uses the clipped ends. CellTest still gets the full start and delta, so its
  // fractions stay relative to the caller's segment and can be compared with those of the other
  // passes.
  walker.Begin(from + delta * s0, from + delta * s1);
  Dynarray<COctElement>* record =
      mainThread && gGameDebugFeel && gGameDebugFeel->Display_LOS_boxes ? CFreeSpaceMap::LosCells
                                                                        : nullptr;
  COctElement cell;
  while (walker.NextCell(cell)) {
    // The walker counts height cells from world height 0 and leaves store them raised by
    // kHeightBias, so the bias is added before the two are compared.
    const int y = cell.y + CFreeSpaceMap::kHeightBias;
    if (record) record->Add(COctElement(cell.x, y, cell.z));
    // Cells come in order from the start, so the walk ends at the first one that yields a hit and
    // the farther columns are not read.
    if (CellTest(map, context, cell.x, cell.z, y, y, from, delta, flags, exclusion, s, triangle,
                 point))
      return true;
  }
  return false;
}

// ---- The passes of IntersectLine ----

// The segment's entry into a box, when it is nearer than the pass's best: that becomes the best,
// with no triangle.
bool EnterBox(const CBoundingBox& box, const CVector3& from, const CVector3& to, sLineHit& pass,
              sRayShootTriangleInfo& info) {
  Vector plane, point;
  float f;
  // The box routine takes the segment's direction, not its end. The comparison with the pass's
  // best makes the result independent of the order in which objects are visited.
  if (!box.IntersectSegment(Vector(from), Vector(to - from), plane, f, point) ||
      !(f >= 0 && f < pass.t))
    return false;
  pass.t = f;
  pass.plane = plane;
  pass.point = CVector3(point);
  // An earlier object of the same pass may have left a triangle number here; a box hit replaces
  // it, so the number cannot outlive its hit.
  info.triangle = -1;
  return true;
}

// A triangle hit becomes the pass's best.
void TakeTriangleHit(const sRayShootTriangleInfo& hit, sLineHit& pass,
                     sRayShootTriangleInfo& info) {
  // The hit must already be in world space, plane included; nothing is converted here.
  pass.t = hit.fraction;
  pass.plane = Vector(hit.plane[0], hit.plane[1], hit.plane[2], hit.plane[3]);
  pass.point = CVector3(hit.point[0], hit.point[1], hit.point[2]);
  info = hit;
}

// A pass's best counts when it lies ahead of the start and before the query's best; false when
// it does not.
bool KeepPass(const sLineHit& pass, int kind, const sRayShootTriangleInfo& info,
              sFsmQueryContext& context, sLineHit& best) {
  // The comparison is strict, so on equal fractions the pass that ran first keeps the result.
  // IntersectLine's order therefore decides ties: characters, targetable objects, meshes, then the
  // map.
  if (!(pass.t > 0 && pass.t < best.t)) return false;
  best = pass;
  best.kind = kind;
  context.TriangleInfo.triangle = info.triangle;
  context.TriangleInfo.u = info.u;
  context.TriangleInfo.v = info.v;
  return true;
}

void CharacterPass(CQueryObjects& objects, sFsmQueryContext& context, const CVector3& from,
                   const CVector3& to, int flags, const CBaseObject* ignore1,
                   const CBaseObject* ignore2, sLineHit& best) {
  // Precise shooting starts from the world box and goes on to the posed body; otherwise the
  // character's Form box itself is the target.
  const bool precise = flags & INTERSECT_PRECISE_CHARACTERS;
  sLineHit pass;
  sRayShootTriangleInfo info;
  info.triangle = -1;
  objects.ForEachCharacter(flags, ignore1, ignore2, [&](const sCharacterView& c) {
    CBoundingBox box = precise ? c.WorldBox : c.Form;
    // The box is shrunk by 0.1 on every side and raised by the character's offset. Heights 0 to 2
    // with an offset of 0.5 become 0.6 to 2.4, so a segment that only grazes the outer 0.1 misses.
    box.min.Set(box.min.x + 0.1f, box.min.y + 0.1f + c.Offset, box.min.z + 0.1f, 1);
    box.max.Set(box.max.x - 0.1f, box.max.y - 0.1f + c.Offset, box.max.z - 0.1f, 1);
    // A character from the snapshot has no live object to pose, so even a precise query settles
    // for the entry into its box.
    if (!precise || !c.Live) {
      if (EnterBox(box, from, to, pass, info)) KeepCharacter(context, c);
      return;
    }
    // Posing the body costs far more than a box test, so segments that miss the box stop here.
    if (!box.CollidesWithLineSegment(from, to)) return;
    // The model is shot at its place without the offset: the segment is lowered by the offset
    // instead, and the hit point is raised by it again below. The fraction needs no change,
    // because both ends move alike.
    const CVector3 lower(0, c.Offset, 0);
    const CFsmSceneObjects& scene = *CFsmSceneObjects::Installed;
    sRayShootTriangleInfo hit;
    // Wherever the segment meets the body it meets the character: the obstacle values only sort
    // the scenery's triangles, and a character's model carries none (all 0, which a ray skips
    // unless told to keep them).
    if (!scene.PosedRay(c.Live, Vector(from - lower), Vector(to - lower), hit,
                        flags | INTERSECT_ALSO_TRANSPARENT) ||
        !(hit.fraction >= 0 && hit.fraction < pass.t))
      return;
    Vector plane = PlaneToWorld(scene.InverseMatrix(c.Live),
                                Vector(hit.plane[0], hit.plane[1], hit.plane[2], hit.plane[3]));
    // A level plane at height 2 has w = -2; with an offset of 0.5 it becomes -2.5, which is height
    // 2.5.
    plane.w -= plane.y * c.Offset;  // the plane rises with the character
    pass.t = hit.fraction;
    pass.plane = plane;
    pass.point = CVector3(hit.point[0], hit.point[1] + c.Offset, hit.point[2]);
    info = hit;
    KeepCharacter(context, c);
  });
  KeepPass(pass, CI_CHARACTER, info, context, best);
}

void TargetablePass(sFsmQueryContext& context, const CVector3& from, const CVector3& to,
                    int flags, const CBaseObject* ignore1, const CBaseObject* ignore2,
                    sLineHit& best) {
  if (!CFsmSceneObjects::Installed) return;
  sLineHit pass;
  sRayShootTriangleInfo info;
  info.triangle = -1;
  CFsmSceneObjects::Installed->ForEachTargetable([&](CBaseObject* o, const CBoundingBox& box,
                                                     CMeshObject* mesh) {
    if (o == ignore1 || o == ignore2) return;
    const CFsmSceneObjects& scene = *CFsmSceneObjects::Installed;
    // What an ignored object holds is ignored with it, so a held object does not stop a segment
    // meant to pass its holder.
    if (scene.IsHeldBy(o, ignore1) || scene.IsHeldBy(o, ignore2)) return;
    // With this flag an object that has a mesh is hit on its triangles, and its box serves only to
    // reject misses early. Without the flag or the mesh, entering the box is the hit.
    if ((flags & 0x80000) && mesh) {
      if (!box.CollidesWithLineSegment(from, to)) return;
      const sMeshView view{mesh, nullptr, mesh, o, 0, box, {}};
      sRayShootTriangleInfo hit;
      uint8_t material = 0;
      if (!SegmentMeetsMesh(view, from, to, flags, hit, material) || !(hit.fraction < pass.t))
        return;
      TakeTriangleHit(hit, pass, info);
    } else if (!EnterBox(box, from, to, pass, info)) {
      return;
    }
    context.LastTargetable = o;
    // The stamp is stored next to the pointer so that GetIntersectingTargetable can tell this life
    // of the object from a later one at the same address.
    context.LastTargetableStamp = StampOf(o);
  });
  KeepPass(pass, CI_TARGETABLE, info, context, best);
}

void MeshPass(CQueryObjects& objects, sFsmQueryContext& context, const CVector3& from,
              const CVector3& to, int flags, const CBaseCharacterObject* character,
              const CBaseObject* ignore1, const CBaseObject* ignore2, sLineHit& best) {
  sLineHit pass;
  sRayShootTriangleInfo info;
  uint8_t passMaterial = 0;
  const sMeshView* kept = nullptr;
  // The view is copied because the callback's reference need not outlast the call; kept then
  // points at the copy and also tells whether there was a hit at all.
  sMeshView keptView{};
  objects.ForEachMesh(
      character, flags & INTERSECT_TARGETABLE, ignore1, ignore2, [&](const sMeshView& m) {
        if (!m.WorldBox.CollidesWithLineSegment(from, to)) return;
        sRayShootTriangleInfo hit;
        uint8_t material = 0;
        if (!SegmentMeetsMesh(m, from, to, flags, hit, material) || !(hit.fraction < pass.t))
          return;
        TakeTriangleHit(hit, pass, info);
        passMaterial = material;
        keptView = m;
        kept = &keptView;
      });
  // The context is written only once the pass has beaten the earlier ones, so a mesh behind a
  // nearer hit changes neither the material nor the last mesh.
  if (!kept || !KeepPass(pass, CI_DCMESH, info, context, best)) return;
  context.Material = passMaterial;
  KeepMesh(context, *kept);
}

// The cells of a world box, the absent ones outside the map left out.
void BoxCells(const CBoundingBox& box, int lo[3], int hi[3]) {
  lo[0] = CFreeSpaceMap::CellX(box.min.x), hi[0] = CFreeSpaceMap::CellX(box.max.x);
  lo[1] = CFreeSpaceMap::CellY(box.min.y), hi[1] = CFreeSpaceMap::CellY(box.max.y);
  lo[2] = CFreeSpaceMap::CellZ(box.min.z), hi[2] = CFreeSpaceMap::CellZ(box.max.z);
  // Columns go no further than the last one inside the map. Heights are not clamped: they are only
  // compared with leaf ranges and never used as an index.
  hi[0] = std::min(hi[0], CFreeSpaceMap::kOutside - 1);
  hi[2] = std::min(hi[2], CFreeSpaceMap::kOutside - 1);
}

// Calls f(column x, z, leaf) for each leaf over the cells lo..hi; f answers true to stop.
template <class F>
bool ForEachLeafIn(const CFreeSpaceMap& map, const int lo[3], const int hi[3], F f) {
  // When a low end exceeds its high end the loops do not run and the answer is false, as for a
  // region without leaves.
  for (int x = lo[0]; x <= hi[0]; ++x) {
    for (int z = lo[2]; z <= hi[2]; ++z) {
      const sFsmCell* column = map.GetColumn(x, z);
      if (!column) continue;
      for (int64_t l = column->first; l < int64_t(column->first) + column->count; ++l) {
        if (l < 0 || l >= map.Leaves.count) break;
        const sFsmLeaf& leaf = map.Leaves.data[l];
        if (leaf.bottom > hi[1] || leaf.top < lo[1]) continue;
        if (f(x, z, leaf)) return true;
      }
    }
  }
  return false;
}

// Calls f(triangle number) for each valid triangle listed by the leaf; f answers true to stop.
template <class F>
bool ForEachLeafTriangle(const CFreeSpaceMap& map, const sFsmLeaf& leaf, F f) {
  // Nothing is filtered for repeats: a triangle listed by several leaves is passed once for each.
  // Callers that want it once use the visit stamps, as IntersectBox does.
  for (int64_t i = leaf.first; i < int64_t(leaf.first) + leaf.count; ++i) {
    if (i < 0 || i >= map.Indices.count) break;
    const int n = map.Indices.data[i];
    if (n < 0 || n >= map.TriangleList.Triangles.count || n >= map.TriangleList.Infos.count)
      continue;
    if (f(n)) return true;
  }
  return false;
}

Vector MapCorner(const sFsmTriangle& t, int k) {
  const float* c = k == 0 ? t.a : k == 1 ? t.b : t.c;
  return Vector(c[0], c[1], c[2], 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ray shooting

int CFreeSpaceMap::IntersectLine(const Vector& fromPoint, const Vector& toPoint, float* t,
                                 Vector* plane, int flags, const COctBox* exclusion,
                                 const CBaseCharacterObject* character,
                                 const CBaseObject* ignore1, const CBaseObject* ignore2) const {
  // All passes share one best hit and each can only replace it with a nearer one, so later passes
  // need not know what earlier ones found. The object list is the exception and is settled before
  // them.
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  sFsmQueryContext& context = Context();
  const CVector3 from(fromPoint), to(toPoint);
  sLineHit best;
  // Cleared first, so that a query without a triangle hit does not show the number left by the
  // previous one.
  context.TriangleInfo.triangle = -1;
  // A segment with an end at infinity (or NaN) meets nothing: no walk could reach its end.
  if (Finite(from) && Finite(to)) {
    if ((flags & INTERSECT_RETURN_OBJECTS) && objects.Main) {
      // An object-list hit ends the query even if a character or wall would be nearer. Without an
      // installed scene the hit list is emptied, so an earlier query's entries do not linger, and
      // the fraction 1 means no hit.
      const float f = CFsmSceneObjects::Installed
                           ? CFsmSceneObjects::Installed->ObjectListPass(context, from, to, flags)
                           : (context.Hits.Clear(), 1.0f);
      if (f > 0 && f < 1) {
        if (t) *t = f;
        if (plane) *plane = Vector(0, 0, 0, 0);
        context.HitPoint = CVector3(0, 0, 0);
        context.ResultKind = CI_OBJECT_LIST;
        return CI_OBJECT_LIST;
      }
    }
    if (!(flags & INTERSECT_TURNOFF_CHARACTERS))
      CharacterPass(objects, context, from, to, flags, ignore1, ignore2, best);
    if ((flags & INTERSECT_TARGETABLE) && objects.Main)
      TargetablePass(context, from, to, flags, ignore1, ignore2, best);
    if (!(flags & INTERSECT_TURNOFF_DCMESHES))
      MeshPass(objects, context, from, to, flags, character, ignore1, ignore2, best);
    if (!(flags & INTERSECT_TURNOFF_WALLS)) {
      float s;
      int triangle = -1;
      CVector3 point;
      if (MapPass(*this, context, objects.Main, from, to, flags, exclusion, s, triangle, point) &&
          s > 0 && s < best.t) {
        // CellTest accepts only numbers inside both arrays, so the triangle indexes the infos
        // without another check.
        const sFsmTriangleInfo& info = TriangleList.Infos.data[triangle];
        best.t = s;
        best.plane = Vector(info.nx, info.ny, info.nz, info.d);
        best.point = point;
        best.kind = CI_WALL;
        context.Material = info.material;
        // The number kept in the context belongs to an object's own mesh. When a wall beats an
        // earlier mesh hit, that number has to go with it.
        context.TriangleInfo.triangle = -1;
      }
    }
  }
  // On a miss the fraction is 1 but the caller's plane is left untouched, so the result must be
  // checked before the plane is read.
  if (t) *t = best.t;
  if (plane && best.kind != CI_NONE) *plane = best.plane;
  context.HitPoint = best.kind != CI_NONE ? best.point : CVector3(0, 0, 0);
  context.ResultKind = best.kind;
  return best.kind;
}

bool CFreeSpaceMap::IsLineOfSight(const CBaseCharacterObject* viewer, const CBaseObject* target,
                                  int flags, const Vector* point) const {
  CQueryTimer timer(&Context() == static_cast<const sFsmQueryContext*>(this));
  // The early returns below never reach IntersectLine, so the kind is reset here; otherwise
  // GetIntersectingObject would answer for an older query.
  Context().ResultKind = CI_NONE;
  const CBaseObject* eye = CNavigationCharacters::ObjectOf(viewer);
  if (eye == target) return true;
  // Without an eye, or without a target or point to look at, there is no sight line.
  if (!viewer || (!target && !point) || !CFsmSceneObjects::Installed) return false;
  Vector from, to;
  // The map's own triangles inside the target's cells never hide it.
  const COctBox* exclusion = nullptr;
  CFsmSceneObjects::Installed->GetSightLine(eye, target, point, from, to, &exclusion);
  float t;
  Vector plane;
  // Viewer and target are both passed as ignored, since the line runs between them and would
  // otherwise meet their own bodies. A hit of whatever kind in between breaks the sight.
  return IntersectLine(from, to, &t, &plane, flags, exclusion, viewer, eye, target) == CI_NONE;
}

float CFreeSpaceMap::GetHeightAt(const Vector& at, Vector* plane, int flags,
                                 const CBaseCharacterObject* character) const {
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  sFsmQueryContext& context = Context();
  context.ResultKind = CI_NONE;
  // These are the answers when nothing lies below the point: the lowest float as height, and a
  // level surface facing up.
  float height = -FLT_MAX;
  Vector surface(0, 1, 0, 0);
  const CVector3 point(at);
  if (Finite(point)) {
    if (!(flags & INTERSECT_TURNOFF_DCMESHES)) {
      sLineHit mesh;
      // The mesh pass is used as a shot straight down. It also fills the context's material and
      // last mesh, which stay valid unless the map gives a higher surface.
      MeshPass(objects, context, point, point - CVector3(0, kHeightReach, 0), flags, character,
               nullptr, nullptr, mesh);
      if (mesh.kind != CI_NONE) {
        // The fraction is turned back into a height: from y = 100, a hit at 0.25 lies 300 * 0.25 =
        // 75 lower, at 25.
        height = point.y - kHeightReach * mesh.t;
        surface = mesh.plane;
        context.ResultKind = CI_DCMESH;
      }
    }
    const int x = CellX(point.x), y = CellY(point.y), z = CellZ(point.z);
    const sFsmCell* column = GetColumn(x, z);
    float mapHeight = -FLT_MAX;
    int found = -1;
    for (int64_t l = column ? column->first : 0;
         column && l < int64_t(column->first) + column->count; ++l) {
      if (l < 0 || l >= Leaves.count) break;
      // Leaves that begin above the point's cell cannot hold its ground. One that begins below may
      // still reach above the point, so each height is compared with the point as well.
      if (Leaves.data[l].bottom > y) continue;
      ForEachLeafTriangle(*this, Leaves.data[l], [&](int n) {
        const sFsmTriangle& tri = TriangleList.Triangles.data[n];
        const sFsmTriangleInfo& info = TriangleList.Infos.data[n];
        if (info.ny == 0) return false;  // a wall gives no height
        // Inside the triangle's shadow on the x-z plane: the edge cross products agree.
        const float* c[3] = {tri.a, tri.b, tri.c};
        // The signs are counted rather than fixed to one, so either winding works, and a zero on
        // an edge counts as inside. In x and z, the corners (0, 0), (4, 0), (0, 4) give the point
        // (1, 1) the products 4, 8 and 4, which is inside; (5, 1) gives 4 and then -8, which is
        // outside.
        int positive = 0, negative = 0;
        for (int k = 0; k < 3; ++k) {
          const float* p = c[k];
          const float* q = c[(k + 1) % 3];
          const float cross = (q[0] - p[0]) * (point.z - p[2]) - (q[2] - p[2]) * (point.x - p[0]);
          positive += cross > 0;
          negative += cross < 0;
        }
        if (positive && negative) return false;
        // The plane equation solved for y; ny is not 0 here. With the normal (0.6, 0.8, 0), d =
        // -10 and x = 5 this is -(3 - 10) / 0.8 = 8.75.
        const float h = -(info.nx * point.x + info.nz * point.z + info.d) / info.ny;
        // Surfaces above the point are passed over, and the highest of the rest wins: of floors at
        // 2 and 6, a point at 5 gets 2.
        if (h < point.y + 1e-6f && h > mapHeight) {
          mapHeight = h;
          found = n;
        }
        return false;
      });
    }
    // At equal heights the mesh keeps the result, together with the plane and material its pass
    // stored.
    if (found >= 0 && mapHeight > height) {
      const sFsmTriangleInfo& info = TriangleList.Infos.data[found];
      height = mapHeight;
      surface = Vector(info.nx, info.ny, info.nz, info.d);
      context.ResultKind = CI_WALL;
      context.Material = info.material;
    }
  }
  if (plane) *plane = surface;
  return height;
}

// ---------------------------------------------------------------------------------------------
// Box queries

int CFreeSpaceMap::IntersectBox(const Vector& from, const CBoundingBox& box, const Vector& to,
                                const CBoundingBox& endBox, float* t, Vector* plane,
                                uint8_t* material, int flags,
                                const CBaseCharacterObject* character,
                                const CBaseObject* ignore1, const CBaseObject* ignore2) const {
  // The box is swept from one position to the other, and characters, meshes and map triangles
  // compete for the smallest fraction. As in IntersectLine, a contact at 0 or at 1 does not count.
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  sFsmQueryContext& context = Context();
  float best = 1;
  Vector bestPlane(0, 0, 0, 0);
  uint8_t bestMaterial = 0;
  int kind = CI_NONE;
  CBoundingBox region = box;
  // The union of the start and end boxes encloses the sweep. Everything outside it is rejected
  // before the costlier triangle tests, and it also selects the map cells to search.
  region.Expand(endBox);
  const bool finite = Finite(CVector3(from)) && Finite(CVector3(to)) &&
                      Finite(CVector3(region.min)) && Finite(CVector3(region.max));
  if (finite && !(flags & INTERSECT_TURNOFF_CHARACTERS)) {
    objects.ForEachCharacter(flags, ignore1, ignore2, [&](const sCharacterView& c) {
      if (!c.Form.CollidesWithAABB(region)) return;
      // Both triangles of each face, with the face's plane.
      bool hit = false;
      // The twelve triangles run through the six faces twice, so triangles i and i + 6 share a
      // face and i % 6 finds its plane: 2 and 8 both take plane 2.
      for (int i = 0; i < 12; ++i) {
        Vector corners[3], facePlane, contact, point;
        c.Form.GetFaceCorners(i, corners);
        c.Form.GetFacePlane(i % 6, facePlane);
        float f;
        if (!box.IntersectTriangle(corners[0], corners[1], corners[2], facePlane, from, to,
                                   contact, f, point) ||
            !(f > 0 && f < best))
          continue;
        best = f;
        bestPlane = contact;
        bestMaterial = 0;
        kind = CI_CHARACTER;
        context.HitPoint = CVector3(point);
        hit = true;
      }
      if (hit) KeepCharacter(context, c);
    });
  }
  if (finite && !(flags & INTERSECT_TURNOFF_DCMESHES)) {
    objects.ForEachMesh(character, false, ignore1, ignore2, [&](const sMeshView& m) {
      if (!m.WorldBox.CollidesWithAABB(region)) return;
      // For a live mesh the box and its path are brought into model space, instead of every
      // triangle into world space. Such a change of space keeps fractions along the path, so they
      // compare directly with the best of the other passes.
      const CBoundingBox local = BoxInMeshSpace(m, box);
      const CFsmSceneObjects* scene = CFsmSceneObjects::Installed;
      const Vector localFrom =
          m.Live ? scene->InverseMatrix(m.Live) * Vector(CVector3(from)) : from;
      const Vector localTo = m.Live ? scene->InverseMatrix(m.Live) * Vector(CVector3(to)) : to;
      bool hit = false;
      ForEachMeshTriangle(m, [&](const float* v, int32_t number) {
        float trianglePlane[4];
        // The plane is built from the same corners that are tested, so it is in the same space as
        // they are.
        PlaneFromTriangle(trianglePlane, v);
        Vector contact, point;
        float f;
        if (!local.IntersectTriangle(Corner(v, 0), Corner(v, 1), Corner(v, 2),
                                     Vector(trianglePlane[0], trianglePlane[1], trianglePlane[2],
                                            trianglePlane[3]),
                                     localFrom, localTo, contact, f, point) ||
            !(f > 0 && f < best))
          return false;
        best = f;
        kind = CI_DCMESH;
        hit = true;
        if (m.Live) {
          // Contact plane and point were found in model space. The plane goes back through the
          // inverse and the point through the render matrix, so the caller receives both in world
          // space.
          bestPlane = PlaneToWorld(scene->InverseMatrix(m.Live), contact);
          context.HitPoint = Transform(scene->RenderMatrix(m.Live), CVector3(point));
          bestMaterial = scene->GroundMaterial(m.Live, number);
        } else {
          bestPlane = contact;
          context.HitPoint = CVector3(point);
          // The callback supplies only the triangle's number, so the snapshot is searched for the
          // entry with that number to get its ground material.
          for (const sFsmShotTriangle& s : m.Shot->Triangles)
            if (s.Number == number) bestMaterial = s.Material;
        }
        return false;
      });
      if (hit) KeepMesh(context, m);
    });
  }
  if (finite && !(flags & INTERSECT_TURNOFF_WALLS)) {
    // Begins a new visit for the stamps checked below; a triangle spread over many leaves of the
    // region is then swept against once.
    BeginVisit();
    int lo[3], hi[3];
    BoxCells(region, lo, hi);
    ForEachLeafIn(*this, lo, hi, [&](int, int, const sFsmLeaf& leaf) {
      return ForEachLeafTriangle(*this, leaf, [&](int n) {
        // Unlike a ray, the box does not ask for the triangle's obstacle value: map triangles that
        // bullets or sight pass through still stop it.
        if (n >= context.Stamps.count || context.Stamps.data[n] == context.Stamp) return false;
        context.Stamps.data[n] = context.Stamp;
        const sFsmTriangle& tri = TriangleList.Triangles.data[n];
        const sFsmTriangleInfo& info = TriangleList.Infos.data[n];
        Vector contact, point;
        float f;
        if (!box.IntersectTriangle(MapCorner(tri, 0), MapCorner(tri, 1), MapCorner(tri, 2),
                                   Vector(info.nx, info.ny, info.nz, info.d), from, to, contact,
                                   f, point) ||
            !(f > 0 && f < best))
          return false;
        best = f;
        bestPlane = contact;
        bestMaterial = info.material;
        kind = CI_WALL;
        context.HitPoint = CVector3(point);
        return false;
      });
    });
  }
  // Fraction and material are written on a miss too, as 1 and 0, but the plane only on a hit. A
  // character contact also reports material 0.
  if (t) *t = best;
  if (plane && kind != CI_NONE) *plane = bestPlane;
  if (material) *material = bestMaterial;
  context.ResultKind = kind;
  return kind;
}

bool CFreeSpaceMap::Fits(const CBoundingBox& box, int flags,
                         const CBaseCharacterObject* character, const CBaseObject* ignore1,
                         const CBaseObject* ignore2) const {
  CQueryObjects objects(*this);
  CQueryTimer timer(objects.Main);
  // A box with no finite extent is nowhere: it cannot be placed.
  if (!Finite(CVector3(box.min)) || !Finite(CVector3(box.max))) return false;
  // The object loops cannot be stopped from the callback, so this flag makes the remaining calls
  // skip their tests once something is in the way.
  bool blocked = false;
  if (!(flags & INTERSECT_TURNOFF_CHARACTERS)) {
    objects.ForEachCharacter(flags, ignore1, ignore2, [&](const sCharacterView& c) {
      blocked = blocked || c.Form.CollidesWithAABB(box);
    });
    if (blocked) return false;
  }
  if (!(flags & INTERSECT_TURNOFF_DCMESHES)) {
    objects.ForEachMesh(character, false, ignore1, ignore2, [&](const sMeshView& m) {
      // The world boxes are compared first, and only an overlap leads to the mesh's own triangles.
      blocked = blocked || (m.WorldBox.CollidesWithAABB(box) && MeshTouchesBox(m, box));
    });
    if (blocked) return false;
  }
  int lo[3], hi[3];
  BoxCells(box, lo, hi);
  // Stopping the leaf search means that something solid was found, hence the negation. The map is
  // searched whatever the flags say. Repeated triangles do no harm here, as the first overlap ends
  // the search, so no visit is begun.
  return !ForEachLeafIn(*this, lo, hi, [&](int x, int z, const sFsmLeaf& leaf) {
    // A leaf wholly inside the box is in it whatever its triangles.
    const bool columnInside = x * kCellSize >= box.min.x && (x + 1) * kCellSize <= box.max.x &&
                              z * kCellSize >= box.min.z && (z + 1) * kCellSize <= box.max.z;
    // The top cell is inclusive, so the leaf ends at the upper face of that cell, one cell higher
    // than its number: cells 3 to 5 reach from the lower face of 3 to the lower face of 6.
    if (columnInside && (leaf.bottom - kHeightBias) * kCellSize >= box.min.y &&
        (leaf.top - kHeightBias + 1) * kCellSize <= box.max.y)
      return true;
    return ForEachLeafTriangle(*this, leaf, [&](int n) {
      const sFsmTriangle& tri = TriangleList.Triangles.data[n];
      return box.OverlapsTriangle(MapCorner(tri, 0), MapCorner(tri, 1), MapCorner(tri, 2));
    });
  });
}

// ---------------------------------------------------------------------------------------------
// The last hit

CBaseCharacterObject* CFreeSpaceMap::GetIntersectingCharacter() const {
  // The getters read the context that the last query filled and answer null once the object's life
  // has ended, so their result can change between calls and has to be checked each time.
  const sFsmQueryContext& context = Context();
  return AliveOrNone(context.LastCharacter, CNavigationCharacters::ObjectOf(context.LastCharacter),
                     context.LastCharacterStamp);
}

CMeshObject* CFreeSpaceMap::GetIntersectingDCMesh() const {
  const sFsmQueryContext& context = Context();
  // The life check works on the base object, which only the scene can give for a mesh. If there is
  // no mesh or no scene the base stays null, and AliveOrNone returns before using it.
  const CBaseObject* base = context.LastMesh && CFsmSceneObjects::Installed
                               ? CFsmSceneObjects::Installed->AsObject(context.LastMesh)
                               : nullptr;
  return AliveOrNone(context.LastMesh, base, context.LastMeshStamp);
}

CBaseObject* CFreeSpaceMap::GetIntersectingTargetable() const {
  const sFsmQueryContext& context = Context();
  return AliveOrNone(context.LastTargetable, context.LastTargetable, context.LastTargetableStamp);
}

CBaseObject* CFreeSpaceMap::GetIntersectingObject() const {
  // The kind has to choose the record: a character noted by its pass stays in the context even
  // when a nearer mesh or wall won the query. Walls, object-list hits and misses have no single
  // object and give null.
  switch (Context().ResultKind) {
    case CI_CHARACTER:
      return const_cast<CBaseObject*>(CNavigationCharacters::ObjectOf(GetIntersectingCharacter()));
    case CI_DCMESH: {
      CMeshObject* mesh = GetIntersectingDCMesh();
      return mesh ? const_cast<CBaseObject*>(CFsmSceneObjects::Installed->AsObject(mesh))
                  : nullptr;
    }
    case CI_TARGETABLE:
      return GetIntersectingTargetable();
    default:
      return nullptr;
  }
}
