// What the free-space map's generator builds a map from: the scene's obstacle triangles, terrain
// and wall paths as plain records. The world gathers them from its objects
// (CFsmSceneObjects::GatherSources); the generator reads nothing else of the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "world/math/MathTypes.h"

class CTerrain;

// An obstacle triangle in world space, wound so that its normal points out, with its texture
// material and obstacle kind.
struct sFsmSourceTriangle {
  CVector3 Corners[3];
  uint8_t Material = 0;
  uint8_t Kind = 0;
};

// One obstacle object of the scene, in scene order: its triangles (none when it lies outside the
// sector generated).
struct sFsmSourceObject {
  std::vector<sFsmSourceTriangle> Triangles;
};

// One path of the scene: whether it is a wall path, and for one the positions of the flags its
// wall runs through, in chain order (a looped path repeats its first).
struct sFsmSourcePath {
  bool Wall = false;
  std::vector<CVector3> Points;
};

struct sFsmSources {
  int SceneObjects = 0;  // every node of the scene, for the progress count
  std::vector<sFsmSourceObject> Obstacles;
  std::vector<sFsmSourcePath> Paths;
  CTerrain* Terrain = nullptr;  // none: no terrain
};
