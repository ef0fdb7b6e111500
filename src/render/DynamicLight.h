// Dynamic lights, the few of them each drawn thing picks, and the GL light slots of one draw.
//
// The GL offers only a handful of fixed-function lights, so every draw ranks the lights of the
// terrain blocks it covers by attenuated strength (priority lights first) and keeps the best. The
// picked lights reach the GL at once, or, while a game runs, through gCurrentDrawLights, which the
// render queue copies into each queued render shader.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

class CChunkFile;

class CDynamicLight {
 public:
  CDynamicLight();
  // Leaves the terrain's block lists.
  virtual ~CDynamicLight();
  CDynamicLight(const CDynamicLight&) = delete;
  CDynamicLight& operator=(const CDynamicLight&) = delete;

  // The light's item "li_1" of the saved game, in the save file's current mode; the argument is
  // not used. Transfer does the same through a given chunk file.
  virtual void Serialize(int mode);
  void Transfer(CChunkFile& file);
  static constexpr int kSavedSize = 122;
  void WriteSaved(uint8_t (&bytes)[kSavedSize]) const;
  bool ReadSaved(const uint8_t* bytes, size_t size);

  // The GL attenuation falls to one half at the end distance (an end of 0 counts as 1).
  void SetRange(float start, float end);
  void SetColorTerms(const float* color);  // the ranking colour and the diffuse colour
  void SetColor(const float* color);       // the diffuse colour only: the rank stays
  void SetSpecular(const float* color, bool enabled);
  // Cut-off 180 (no spot) or 0..90 degrees.
  void SetConeAngle(float angle, float exponent);
  // Position from the translation, spot direction from the local z axis.
  void SetTransform(const Matrix& matrix);
  // Moves the light into the terrain block lists its reach now covers; owners call it after
  // moving the light or changing its range.
  void UpdateBlocks();
  void RemoveFromBlocks();

  float GetStrengthAt(float squaredDistance) const;
  float GetRankStrength(float squaredDistance) const;
  // Infinite for a directional light and for a point light without quadratic attenuation.
  float GetReach() const;
  // Into the next GL light slot of the current draw.
  void UploadToGL(bool withSpecular) const;

  int32_t savedWord = 0;  // carried in the saved item only
  float attenuationConstant = 1.0f;
  float unusedLinear = 0.0f;  // the GL linear attenuation is always sent as 0
  float attenuationQuadratic = 0.0f;
  float cutoff = 180.0f;
  float spotExponent = 0.0f;
  float baseColor[4] = {0, 0, 0, 0};
  float diffuseColor[4] = {1, 1, 1, 1};
  float specularColor[4] = {1, 1, 1, 1};
  float falloffStart = 0.0f;
  float falloffEnd = 10.0f;
  Vector position{0, 0, 0, 1};  // w 0: directional, x y z towards the light
  Vector direction{0, 0, 1, 0};
  int32_t lightModel = 0;  // 0 linear falloff, 1 GL attenuation
  uint8_t specularEnabled = 0;
  uint8_t selectedInEditor = 0;
  uint8_t isDynamic = 0;
  uint8_t isEnabled = 1;
  uint8_t isPriority = 0;
  uint8_t castsDynamicShadows = 0;
  // First and last block row, first and last block column; -1 while not registered. The terrain
  // keeps it.
  int32_t blockRange[4] = {-1, -1, -1, -1};
};

// What picking lights reads of a drawn object; the world fills it from its objects.
struct sLitObject {
  Vector centre{0, 0, 0, 1};  // the centre of the object's own box in the world
  float floor = 0;            // the height of the object's location
  // First and last block row, first and last block column; -1 while not registered.
  int32_t blockRange[4] = {-1, -1, -1, -1};
};

struct sLightEntry {
  CDynamicLight* light;  // not owned
  float strength;
};

// The lights picked for one draw, best first.
class CLightList {
 public:
  static constexpr int kMaxCapacity = 8;

  CLightList();
  virtual ~CLightList() = default;

  void SetAmbient(const float* color);
  void Insert(CDynamicLight* light, const Vector& point);
  // From the terrain blocks of the rows and columns (inclusive, clamped to the grid): every
  // enabled light, or the dynamic ones only; then Apply.
  void CollectForBox(const Vector& point, int firstRow, int lastRow, int firstColumn,
                     int lastColumn);
  void CollectForCells(const Vector& point, int firstRow, int lastRow, int firstColumn,
                       int lastColumn);
  void CollectForTemplate(const sLitObject& object);
  void CollectForEffect(const sLitObject& object);
  // A terrain piece's own lights: every enabled one, or the dynamic ones only; then Apply.
  void CollectForTerrainA(const Vector& boxMin, const Vector& boxMax, CDynamicLight* const* lights,
                          int count);
  void CollectForTerrainB(const Vector& boxMin, const Vector& boxMax, CDynamicLight* const* lights,
                          int count);
  // The point (w 1) or direction (w 0) the object's shadow is cast from; does not apply.
  Vector CollectForObject(const sLitObject& object, float heightOffset);
  void Apply();

  int Count() const;

  sLightEntry entries[kMaxCapacity];
  float ambient[4] = {0, 0, 0, 1};
  int32_t capacity;

 private:
  void CollectBlocks(const Vector& point, int firstRow, int lastRow, int firstColumn,
                     int lastColumn, bool dynamicOnly);
  void CollectList(const Vector& point, CDynamicLight* const* lights, int count,
                   bool dynamicOnly);
};

struct sLightSlot {
  void Upload(CDynamicLight* light);
  void Reset();
  void Enable(bool on) const;

  CDynamicLight* light = nullptr;
  uint8_t inUse = 0;
  int32_t glLight = 0;  // GL_LIGHT0 + glLight
};

// The light state of one draw: the requested lights, and the GL slots that hold them. The slots
// are one table for every draw, so a light keeps its slot while draws go on asking for it and
// the GL already holds it there: objects that rank the same lights in another order send nothing.
struct sDrawLights {
  static constexpr int kSlots = 8;

  sDrawLights();
  // Every slot empty (with the GL's default state).
  static void ForgetSlots();
  void Clear();
  void Add(CDynamicLight* light);  // a ninth request is ignored
  void SetAmbient(const float* color);
  void Nop() {}
  // Keeps a light in the slot that already holds it; new lights take free slots.
  void Apply();
  // The same lights in the same order under the same ambient: applying one after the other
  // changes nothing while the lights stay put.
  bool SameAs(const sDrawLights& other) const;

  int32_t count = 0;
  CDynamicLight* requested[kSlots] = {};
  static sLightSlot slots[kSlots];
  float ambient[4] = {0, 0, 0, 1};
};

extern sDrawLights gCurrentDrawLights;
