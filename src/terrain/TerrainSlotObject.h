// What the terrain's slots ask of the world objects and characters they list. The slots only
// store their pointers: world installs the object calls (world/scene/TerrainSlots.cpp) and characters
// the character calls (characters/BaseCharacterObject.cpp), so no object reaches a slot without
// its calls.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "world/math/BoundingBox.h"

class CBaseCharacterObject;
class CBaseObject;
class CDynamicLight;
struct sTerrainSlotLink;

struct sTerrainSlotObject {
  using Range = int32_t[4];

  // The object's box in world space.
  static inline void (*GetGlobalBB)(const CBaseObject* object, CBoundingBox& box) = nullptr;
  // The block range the object is filed under (-1s: none); the object keeps it.
  static inline Range& (*BlockRange)(CBaseObject* object) = nullptr;
  static inline bool (*IsAlwaysVisible)(const CBaseObject* object) = nullptr;
  static inline bool (*IsDrawnInGame)(const CBaseObject* object) = nullptr;
  // A light object's own light; none for other objects.
  static inline CDynamicLight* (*LightOf)(CBaseObject* object) = nullptr;
  // True for a trigger box, which keeps a filing of its own: the call brings a filed one up to
  // its present extent.
  static inline bool (*RefileTestBox)(CBaseObject* object) = nullptr;
  // Whether the filing of moving objects is held (while the game-start sequence runs).
  static inline bool (*IsFilingHeld)() = nullptr;
  // Appends the objects visible in the pass to the object manager's visible list, once each.
  static inline void (*CollectVisible)(const Dynarray<CBaseObject*>& objects, int kind, int flags,
                                       bool drawnInGameOnly) = nullptr;

  // What a character keeps for the slots' character lists, and its id.
  static inline sTerrainSlotLink& (*Link)(CBaseCharacterObject* character) = nullptr;
  static inline uint32_t (*CharacterId)(const CBaseCharacterObject* character) = nullptr;
};
