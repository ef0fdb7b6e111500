// The lightmap of one surface (a terrain block or one mesh of a mesh object): the GL texture the
// drawing binds, the file its computed image is saved to, and the shadow question of the
// lightmap computation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/math/MathTypes.h"

class CBaseObject;
class CBoundingBox;
class CLightObject;
class CMeshObject;

// Object names become file names: one that could leave the lightmaps folder (empty, "..", a
// separator or a drive colon) names none.
bool IsPlainFileName(const char* name);

// A light weaker than this at a surface's nearest distance adds nothing worth a pass.
constexpr float kLeastLightmapStrength = 1.0f / 36.0f;
constexpr int kMostLightmapLights = 10000;

// The scene's lights that reach a box, in list order, for a lightmap: static and switched on,
// at most kMostLightmapLights, each at least kLeastLightmapStrength strong at the distance from
// the box (as its bounding sphere) to the light's position (for a light at infinity, its
// direction as a point).
std::vector<CLightObject*> CollectLightmapLights(const CBoundingBox& box);

class CLightmapImage {
 public:
  // Shows the dummy texture until the lightmap pak uploads an image.
  CLightmapImage();
  // The texture goes with the image, unless it is the dummy's.
  virtual ~CLightmapImage();
  CLightmapImage(const CLightmapImage&) = delete;
  CLightmapImage& operator=(const CLightmapImage&) = delete;

  // The data path of the image file; empty when there is none to name (no scene folder, or a
  // name that would leave the lightmaps folder).
  virtual std::string GetFileName() const = 0;

  // Saves size x size RGBA floats (clamped to 0..1 in place) as a 32-bit TGA under the file
  // name: whether the file was written, so a computation can tell a lost lightmap from a
  // written one. The GL texture is not touched.
  bool Bake(float* pixels, int size);
  void DetachObject() { LastOccluder = nullptr; }

  // Whether the straight path from a surface point to the light is blocked: by a lightmapped
  // mesh of the light's occluder list (the last occluder found is tried first), and then, when
  // the scene asks for it, by the ground. litObject is the mesh being lit (null for terrain);
  // meshArgument the triangle of it the test leaves out.
  bool IsSegmentOccluded(const Vector& point, const Vector& lightPosition, CLightObject* light,
                         CMeshObject* litObject, int32_t meshArgument);

  // The segment test against one object, in the object's own space.
  static bool SegmentHitsObject(CMeshObject& object, const Vector& point,
                                const Vector& lightPosition, CMeshObject* litObject,
                                int32_t meshArgument);

  uint32_t GLTexture = 0;
  bool Uploaded = false;
  CBaseObject* LastOccluder = nullptr;
};
