/*
 * Works out which lights count for a lightmap and which points they reach. AddTerrainLights,
 * installed in CTerrainLightmap at program start, ties the steps together: it collects the lights
 * for a box, gathers each one's occluders, and adds its light to every sample whose path to it is
 * free. The image's LastOccluder carries a hit over to later tests, where it is tried first.
 */
#include "world/lightmaps/LightmapLights.h"

#include <algorithm>
#include <cmath>

#include "core/Console.h"
#include "mesh/MeshModel.h"
#include "properties/SceneMainFeel.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/objects/LightObject.h"
#include "world/objects/MeshObject.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"

namespace {

// How far a light at infinity is placed for the shadow test: beyond any block's shadows.
constexpr float kDirectionalReach = 1000.0f;

// The terrain block computation's lights (CTerrainLightmap::AddLights).
void AddTerrainLights(CTerrainLightmap& lightmap, const CBoundingBox& box,
                      const std::vector<Vector>& points, const std::vector<Vector>& normals,
                      std::vector<float>& samples) {
  const size_t count = points.size();
  const std::vector<CLightObject*> lights = CollectLightmapLights(box);
  const int32_t lightCount = int32_t(lights.size());
  for (int32_t li = 0; li < lightCount; ++li) {
    CLightObject* light = lights[size_t(li)];
    if (gConsole) gConsole->ShowProgress(li, lightCount);
    // Counts the lights already finished: four lights report 0, 0.25, 0.5 and 0.75, and the call
    // after the loop reports 1. With no lights the loop is not entered, so nothing is divided by
    // zero.
    SetLightmapNetworkProgress(float(li) / float(lightCount));
    // The occluder list lives on the light, so it is emptied before this block's casters are
    // gathered and again after the last sample.
    light->ClearOccluders();
    light->CollectOccluders(lightmap.bx, lightmap.bz);
    const Vector position = light->DynamicLight.position;
    const Vector direction = light->DynamicLight.direction;
    // A w of 0 marks a position that is really a direction.
    const bool atInfinity = position.w == 0;
    const Vector towards = LightmapNormalised(position);
    // Scales 0 to 255 down to 0 to 1: 51 becomes 0.2.
    const float specular = float(light->Lightmap_specular_color) / 255.0f;
    for (size_t s = 0; s < count; ++s) {
      const Vector& point = points[s];
      const float intensity = light->GetIntensityAt(point, normals[s], position, direction, false);
      // The segment test is the costly part, so samples the light does not brighten skip it.
      if (light->Cast_shadows && intensity > 0) {
        // A light at infinity is looked for along its direction, far enough to pass every
        // shadow caster of the block.
        const Vector target =
            atInfinity ? Vector(point.x + kDirectionalReach * towards.x,
                                point.y + kDirectionalReach * towards.y,
                                point.z + kDirectionalReach * towards.z, 1)
                       : Vector(position.x, position.y, position.z, 1);
        if (IsSegmentOccluded(lightmap, point, target, light, nullptr, 0)) continue;
      }
      // Four floats per sample, so sample 3 starts at index 12. The fourth gathers specular
      // strength, which the light's colour does not tint.
      float* sample = &samples[4 * s];
      sample[0] += intensity * light->Color.x;
      sample[1] += intensity * light->Color.y;
      sample[2] += intensity * light->Color.z;
      sample[3] += intensity * specular;
    }
    light->ClearOccluders();
  }
  SetLightmapNetworkProgress(1.0f);
}

// Installed with the program's start: the world library is linked wherever blocks are lit.
const bool kTerrainLightsInstalled = (CTerrainLightmap::AddLights = AddTerrainLights, true);

}  // namespace

std::vector<CLightObject*> SelectLights(const CTerrainBlock& block) {
  return CollectLightmapLights(CTerrainLightmap::HeightBoxOf(block));
}

bool SegmentHitsObject(CMeshObject& object, const Vector& point, const Vector& lightPosition,
                       CMeshObject* litObject, int32_t meshArgument) {
  const CMeshModel* model = object.GetCurrentMesh();
  // An object without a mesh blocks nothing.
  if (!model) return false;
  Vector from(point.x, point.y, point.z, 1);
  Vector to(lightPosition.x, lightPosition.y, lightPosition.z, 1);
  // An object without a transform of its own keeps its geometry in world space.
  if (!(object.kind & OBJ_SCENE)) {
    from = object.inverseRenderMatrix * from;
    to = object.inverseRenderMatrix * to;
    from.w = to.w = 1;
  }
  const CMeshModel* litMesh = litObject ? litObject->GetCurrentMesh() : nullptr;
  // The last argument compares addresses: another object that shares the lit object's model still
  // counts as a separate one.
  return model->IntersectsSegment(from, to, litMesh, meshArgument, &object == litObject);
}

bool IsSegmentOccluded(CLightmapImage& image, const Vector& point, const Vector& lightPosition,
                       CLightObject* light, CMeshObject* litObject, int32_t meshArgument) {
  // Without scene settings, meshes cast shadows and the ground does not.
  const bool meshShadows = !gSceneMainFeel || gSceneMainFeel->Lightmap_shadowing;
  const bool groundShadows = gSceneMainFeel && gSceneMainFeel->Lightmap_terrain_shadowing;
  if (meshShadows) {
    // A deleted occluder is recognised by the manager before it is read.
    if (image.LastOccluder && gObjectManager && gObjectManager->IsObjectPointerValid(image.LastOccluder) &&
        (image.LastOccluder->kind & OBJ_MESH)) {
      // Tried whether or not it is in this light's own list. The mesh bit tested above is what
      // makes the cast valid.
      auto* last = static_cast<CMeshObject*>(image.LastOccluder);
      if (last->UsesLightmap() &&
          SegmentHitsObject(*last, point, lightPosition, litObject, meshArgument))
        return true;
    }
    if (light) {
      for (CMeshObject* occluder : light->LightmapOccluders) {
        if (!occluder || !occluder->UsesLightmap()) continue;
        if (SegmentHitsObject(*occluder, point, lightPosition, litObject, meshArgument)) {
          // Kept for the next test on this image. A hit on the ground is not remembered.
          image.LastOccluder = occluder;
          return true;
        }
      }
    }
  }
  if (!groundShadows || !gObjectManager || !gObjectManager->Terrain) return false;
  // The second argument is the whole way to the light, not a unit vector: from (0,0,0) to
  // (10,20,0) it is (10,20,0).
  return gObjectManager->Terrain->SegmentHitsTerrain(point, lightPosition - point);
}

std::vector<CLightObject*> CollectLightmapLights(const CBoundingBox& box) {
  std::vector<CLightObject*> used;
  if (!gObjectManager) return used;
  const CVector3 centre = box.GetCenter();
  // An invalid box is treated as a single point.
  const float radius = box.IsValid() ? box.GetBoundingSphereRadius() : 0.0f;
  for (CLightObject* l = gObjectManager->Lights.first;
       l && used.size() < size_t(kMostLightmapLights); l = l->LightsNode.next) {
    // Dynamic lights light what is drawn, not its lightmap.
    if (!l->DynamicLight.isEnabled || l->Dynamic_light) continue;
    Vector p = l->DynamicLight.position;
    if (p.w == 0) {
      const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      // A direction becomes a point one unit from the origin: (0,3,4) turns into (0,0.6,0.8).
      p = length > 0 ? Vector(p.x / length, p.y / length, p.z / length, 1) : Vector(1, 0, 0, 1);
    }
    const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
    // Measured from the sphere's surface and never below zero: a light 10 from the centre of a
    // sphere of radius 4 is 6 away, and its strength is asked for at 36, the square.
    const float distance = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - radius, 0.0f);
    if (l->GetStrengthAt(distance * distance) < kLeastLightmapStrength) continue;
    used.push_back(l);
  }
  return used;
}

Vector LightmapNormalised(const Vector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negation so that a length that is not a number also takes this way out.
  if (!(length > 0)) return Vector(1, 0, 0, 0);
  return Vector(v.x / length, v.y / length, v.z / length, 0);
}

void SetLightmapNetworkProgress(float done) {
  // Without a network computation the report is dropped.
  if (gNetComputing) gNetComputing->SetLocalProgress(done);
}
