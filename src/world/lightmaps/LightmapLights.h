// The lightmap computation's questions to the scene: which static lights reach a surface, and
// whether a lightmapped mesh or the ground shadows a point from a light. Terrain blocks and mesh
// objects ask them alike; terrain's block computation reaches them through the sampler installed
// here (CTerrainLightmap::AddLights).
#pragma once

#include <cstdint>
#include <vector>

#include "world/math/MathTypes.h"

class CBoundingBox;
class CLightObject;
class CLightmapImage;
class CMeshObject;
class CTerrainBlock;

// A light weaker than this at a surface's nearest distance adds nothing worth a pass.
constexpr float kLeastLightmapStrength = 1.0f / 36.0f;
constexpr int kMostLightmapLights = 10000;

// The scene's lights that reach a box, in list order, for a lightmap: static and switched on,
// at most kMostLightmapLights, each at least kLeastLightmapStrength strong at the distance from
// the box (as its bounding sphere) to the light's position (for a light at infinity, its
// direction as a point).
std::vector<CLightObject*> CollectLightmapLights(const CBoundingBox& box);

// The scene's lights that reach a terrain block (CollectLightmapLights of its height box).
std::vector<CLightObject*> SelectLights(const CTerrainBlock& block);

// Whether the straight path from a surface point to the light is blocked: by a lightmapped mesh
// of the light's occluder list (the image's last occluder found is tried first), and then, when
// the scene asks for it, by the ground. litObject is the mesh being lit (null for terrain);
// meshArgument the triangle of it the test leaves out.
bool IsSegmentOccluded(CLightmapImage& image, const Vector& point, const Vector& lightPosition,
                       CLightObject* light, CMeshObject* litObject, int32_t meshArgument);

// The segment test against one object, in the object's own space.
bool SegmentHitsObject(CMeshObject& object, const Vector& point, const Vector& lightPosition,
                       CMeshObject* litObject, int32_t meshArgument);

// The unit vector along v (w 0), or the x axis for a vector of no length: a light's direction or
// a surface normal, as both computations take them.
Vector LightmapNormalised(const Vector& v);

// Tells a running network computation how far this machine's task has come (0 to 1).
void SetLightmapNetworkProgress(float done);
