#include "terrain/LightmapImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "mesh/MeshModel.h"
#include "world/LightObject.h"
#include "world/MeshObject.h"
#include "world/ObjectManager.h"

CLightmapImage::CLightmapImage()
    : GLTexture(gTextureManager ? gTextureManager->GetGLName(TEXTURE_SLOT_DUMMY) : 0) {}

CLightmapImage::~CLightmapImage() {
  if (gTextureManager) gTextureManager->DeleteIfNotDummy(GLTexture);
}

bool CLightmapImage::Bake(float* pixels, int size) {
  const std::string path = GetFileName();
  if (path.empty() || !pixels || size <= 0 || size > IMAGE_MAX_SIDE) {
    CConsole::print(1, "Cannot bake the lightmap '%s' of size %d", path.c_str(), size);
    return false;
  }
  CImage image;
  image.CreateFromFloats(pixels, size, size, 32);
  return image.SaveTGA(path.c_str());
}

bool CLightmapImage::SegmentHitsObject(CMeshObject& object, const Vector& point,
                                       const Vector& lightPosition, CMeshObject* litObject,
                                       int32_t meshArgument) {
  const CMeshModel* model = object.GetCurrentMesh();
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
  return model->IntersectsSegment(from, to, litMesh, meshArgument, &object == litObject);
}

bool CLightmapImage::IsSegmentOccluded(const Vector& point, const Vector& lightPosition,
                                       CLightObject* light, CMeshObject* litObject,
                                       int32_t meshArgument) {
  const bool meshShadows = !gSceneMainFeel || gSceneMainFeel->Lightmap_shadowing;
  const bool groundShadows = gSceneMainFeel && gSceneMainFeel->Lightmap_terrain_shadowing;
  if (meshShadows) {
    // A deleted occluder is recognised by the manager before it is read.
    if (LastOccluder && gObjectManager && gObjectManager->IsObjectPointerValid(LastOccluder) &&
        (LastOccluder->kind & OBJ_MESH)) {
      auto* last = static_cast<CMeshObject*>(LastOccluder);
      if (last->UsesLightmap() &&
          SegmentHitsObject(*last, point, lightPosition, litObject, meshArgument))
        return true;
    }
    if (light) {
      for (CMeshObject* occluder : light->LightmapOccluders) {
        if (!occluder || !occluder->UsesLightmap()) continue;
        if (SegmentHitsObject(*occluder, point, lightPosition, litObject, meshArgument)) {
          LastOccluder = occluder;
          return true;
        }
      }
    }
  }
  if (!groundShadows || !gObjectManager || !gObjectManager->Terrain) return false;
  return gObjectManager->Terrain->SegmentHitsTerrain(point, lightPosition - point);
}

std::vector<CLightObject*> CollectLightmapLights(const CBoundingBox& box) {
  std::vector<CLightObject*> used;
  if (!gObjectManager) return used;
  const CVector3 centre = box.GetCenter();
  const float radius = box.IsValid() ? box.GetBoundingSphereRadius() : 0.0f;
  for (CLightObject* l = gObjectManager->Lights.first;
       l && used.size() < size_t(kMostLightmapLights); l = l->LightsNode.next) {
    // Dynamic lights light what is drawn, not its lightmap.
    if (!l->DynamicLight.isEnabled || l->Dynamic_light) continue;
    Vector p = l->DynamicLight.position;
    if (p.w == 0) {
      const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      p = length > 0 ? Vector(p.x / length, p.y / length, p.z / length, 1) : Vector(1, 0, 0, 1);
    }
    const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
    const float distance = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - radius, 0.0f);
    if (l->GetStrengthAt(distance * distance) < kLeastLightmapStrength) continue;
    used.push_back(l);
  }
  return used;
}

bool IsPlainFileName(const char* name) {
  if (!name || !*name || std::strstr(name, "..")) return false;
  return !std::strpbrk(name, "\\/:");
}

std::string TerrainLightmapFileName(int bx, int bz, const char* extension) {
  const char* folder = GetSceneLightmapsDirectory();
  if (!folder) return std::string();
  char path[1024];
  std::snprintf(path, sizeof path, "%s\\terrain.%2d.%2d.%s", folder, bx, bz, extension);
  return path;
}
