/*
 * Ranks the lights around an object and passes the strongest to the GL. A CDynamicLight holds the
 * values and computes its strength at a distance; CLightList gathers lights from the terrain's
 * blocks or a given list, sorted by that strength, and its Apply sends them on. While
 * gInGameLighting is set this only records them in gCurrentDrawLights, for sDrawLights::Apply to
 * deal out to the GL lights; otherwise they are uploaded at once. The GL transforms a light's
 * position when it is set, so the view matrix must be loaded by then.
 */
#include "render/DynamicLight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/EditFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/LightBlocks.h"
#include "render/RenderState.h"

sDrawLights gCurrentDrawLights;

namespace {

constexpr float kFarFactor = 0.027777778f;  // 1/36: below it the GL model's factor rises again
const float kNoSpecular[4] = {0, 0, 0, 0};

// Asked anew at each use, so no terrain pointer is kept here between calls. With no source, or a
// null result, the block operations do nothing.
CLightBlocks* (*gLightBlocksSource)() = nullptr;

CLightBlocks* LightTerrain() { return gLightBlocksSource ? gLightBlocksSource() : nullptr; }

// Without rendering settings, lighting counts as on.
bool LightingOff() {
  return gRenderingFeel &&
         (gRenderingFeel->Use_default_light != 0 || gRenderingFeel->Dynamic_lighting == 0);
}

int ClampBlock(int index) { return std::clamp(index, 0, CLightBlocks::kGridSize - 1); }

// The dynamic-only case returns before the editor's filter, so an unselected dynamic light still
// passes there.
bool Accepts(const CDynamicLight* light, bool dynamicOnly) {
  if (!light->isEnabled) return false;
  if (dynamicOnly) return light->isDynamic != 0;
  return !(gEditFeel && gEditFeel->Use_only_selected_lights) || light->selectedInEditor;
}

}  // namespace

void SetLightBlocksSource(CLightBlocks* (*source)()) { gLightBlocksSource = source; }
CLightBlocks* (*GetLightBlocksSource())() { return gLightBlocksSource; }

// ---------------------------------------------------------------------------------------------
// CDynamicLight

CDynamicLight::CDynamicLight() = default;

// The blocks hand out plain light pointers, so a light has to leave them before it is destroyed.
CDynamicLight::~CDynamicLight() { RemoveFromBlocks(); }

// The two attenuation terms add up to a divisor of 2 at the end distance, which is half strength
// there. For 200 and 1000 the constant is 0.8 and the quadratic 1.2 / 1000000. An end of 0 becomes
// 1 to keep the divisions defined.
void CDynamicLight::SetRange(float start, float end) {
  const float e = end == 0.0f ? 1.0f : end;
  falloffStart = std::min(start, e);
  falloffEnd = std::max(start, e);
  attenuationConstant = std::max(0.0f, 1.0f - start / e);
  attenuationQuadratic = std::max(0.0f, (2.0f - attenuationConstant) / (e * e));
}

void CDynamicLight::SetColorTerms(const float* color) {
  std::copy_n(color, 4, baseColor);
  std::copy_n(color, 4, diffuseColor);
}

// Leaves baseColor alone. GetRankStrength works from that one, so a change made here does not
// reorder the lights.
void CDynamicLight::SetColor(const float* color) { std::copy_n(color, 4, diffuseColor); }

void CDynamicLight::SetSpecular(const float* color, bool enabled) {
  std::copy_n(color, 4, specularColor);
  specularEnabled = enabled ? 1 : 0;
}

// The GL takes a spot cutoff of 0..90, or exactly 180 for a light without a cone, and rejects
// others. So 120 becomes 90 and -5 becomes 0.
void CDynamicLight::SetConeAngle(float angle, float exponent) {
  if (angle == 180.0f) {
    cutoff = 180.0f;
  } else if (angle > 90.0f) {
    cutoff = 90.0f;
  } else if (angle < 0.0f) {
    cutoff = 0.0f;
  } else {
    cutoff = angle;
  }
  spotExponent = exponent;
}

// Rows 3 and 2 are taken whole: a w of 0 in row 3 makes the light directional, otherwise it has a
// place. The blocks are not told of the move; that takes a call of UpdateBlocks.
void CDynamicLight::SetTransform(const Matrix& matrix) {
  position = matrix[3];
  direction = matrix[2];
}

void CDynamicLight::UpdateBlocks() {
  if (CLightBlocks* terrain = LightTerrain()) terrain->UpdateLightBlocks(this);
}

void CDynamicLight::RemoveFromBlocks() {
  if (CLightBlocks* terrain = LightTerrain()) terrain->RemoveLightFromBlocks(this);
}

// q is the squared distance, which spares the root for the GL model. A directional light has full
// strength everywhere.
float CDynamicLight::GetStrengthAt(float q) const {
  if (position.w == 0.0f) return 1.0f;
  if (lightModel == 1 || isDynamic) {
    const float f = 1.0f / (attenuationConstant + attenuationQuadratic * q);
    if (f > 1.0f) return 1.0f;
    // This line meets f at 1/36 and climbs towards 0.0625 as f nears 0, so a very distant light
    // still ranks above zero.
    if (f < kFarFactor) return (f - 0.05f) * kFarFactor / (kFarFactor - 0.05f);
    return f;
  }
  const float d = std::sqrt(q);
  if (d < falloffStart) return 1.0f;
  if (d >= falloffEnd) return 0.0f;
  // With 200 and 1000, a distance of 600 gives 0.5. Equal start and end never get here, since one
  // of the two tests above has returned by then, so the divisor is not 0.
  return (falloffEnd - d) / (falloffEnd - falloffStart);
}

// Scales by the brightest base channel, so a dim light nearby can rank below a bright one further
// off: 0.8 with a base of 0.5 counts as 0.4.
float CDynamicLight::GetRankStrength(float q) const {
  return GetStrengthAt(q) * std::max({baseColor[0], baseColor[1], baseColor[2]});
}

// Solves constant + quadratic * d * d = 128 for d and adds half again. With 0.8 and 0.0000012 that
// is about 10296, so the reach is about 15443.
float CDynamicLight::GetReach() const {
  if (position.w == 0.0f) return std::numeric_limits<float>::infinity();
  // A quadratic term of 0 divides to infinity: the light never fades below 1/128.
  return std::sqrt((128.0f - attenuationConstant) / attenuationQuadratic) * 1.5f;
}

// Needs the view matrix loaded, as CLightList::Apply does before calling it. Black specular
// replaces the light's own when the caller's specular allowance is used up.
void CDynamicLight::UploadToGL(bool withSpecular) const {
  GLAddLight(attenuationConstant, 0.0f, attenuationQuadratic, spotExponent, cutoff, diffuseColor,
             withSpecular ? specularColor : kNoSpecular, &position.x, &direction.x);
}

// The order of the fields is the saved format, and ReadSaved walks the same order; change both
// together. Numbers fill the first 116 bytes and the six flags follow.
void CDynamicLight::WriteSaved(uint8_t (&bytes)[kSavedSize]) const {
  CFieldWriter out(bytes, kSavedSize);
  out.I32(savedWord);
  out.F32(attenuationConstant);
  out.F32(unusedLinear);
  out.F32(attenuationQuadratic);
  out.F32(cutoff);
  out.F32(spotExponent);
  for (const float* color : {baseColor, diffuseColor, specularColor}) {
    for (int i = 0; i < 4; ++i) out.F32(color[i]);
  }
  out.F32(falloffStart);
  out.F32(falloffEnd);
  for (const Vector* v : {&position, &direction}) {
    for (float c : {v->x, v->y, v->z, v->w}) out.F32(c);
  }
  out.I32(lightModel);
  const uint8_t flags[6] = {specularEnabled, selectedInEditor, isDynamic,
                            isEnabled,       isPriority,       castsDynamicShadows};
  std::copy_n(flags, 6, bytes + out.Tell());
}

// A wrong size is refused before any field changes. Past that check the fields are assigned as
// they are read.
bool CDynamicLight::ReadSaved(const uint8_t* bytes, size_t size) {
  if (size != size_t(kSavedSize)) return false;
  CFieldReader in(bytes, size);
  in.I32(&savedWord);
  in.F32(&attenuationConstant);
  in.F32(&unusedLinear);
  in.F32(&attenuationQuadratic);
  in.F32(&cutoff);
  in.F32(&spotExponent);
  for (float* color : {baseColor, diffuseColor, specularColor}) {
    for (int i = 0; i < 4; ++i) in.F32(&color[i]);
  }
  in.F32(&falloffStart);
  in.F32(&falloffEnd);
  for (Vector* v : {&position, &direction}) {
    for (float* c : {&v->x, &v->y, &v->z, &v->w}) in.F32(c);
  }
  in.I32(&lightModel);
  const uint8_t* flags = in.Bytes(6);
  if (!flags) return false;
  uint8_t* targets[6] = {&specularEnabled, &selectedInEditor, &isDynamic,
                         &isEnabled,       &isPriority,       &castsDynamicShadows};
  for (int i = 0; i < 6; ++i) *targets[i] = flags[i];
  return in.Ok();
}

void CDynamicLight::Serialize(int) { Transfer(gSaveFile); }

// The buffer is filled with the current values first, since the same call serves saving and
// loading. When loading finds no such item, the light keeps what it has.
void CDynamicLight::Transfer(CChunkFile& file) {
  uint8_t bytes[kSavedSize];
  WriteSaved(bytes);
  file.Item("li_1", bytes, kSavedSize);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) ReadSaved(bytes, kSavedSize);
}

// ---------------------------------------------------------------------------------------------
// CLightList

CLightList::CLightList() {
  capacity = std::clamp(int(gRendererCaps.maxLights), 1, int(kMaxCapacity));
  // A reported limit of 0 or less counts as unknown and gives the full capacity, replacing the 1
  // that the clamp made of it. The settings can only lower the result.
  if (gRendererCaps.maxLights <= 0) capacity = kMaxCapacity;
  if (gRenderingFeel && gRenderingFeel->Max_lights_per_object > 0) {
    capacity = std::min(capacity, int(gRenderingFeel->Max_lights_per_object));
  }
  // Only this empties the entries; the collecting methods add to what is there, so a reused list
  // still ranks the lights of its earlier object.
  for (sLightEntry& entry : entries) entry = {nullptr, 0.0f};
}

void CLightList::SetAmbient(const float* color) { std::copy_n(color, 4, ambient); }

// Relies on the entries being packed at the front with nulls behind them, which Insert maintains.
int CLightList::Count() const {
  int count = 0;
  while (count < capacity && entries[count].light) ++count;
  return count;
}

// Keeps the entries sorted, priority lights first and the rest by falling strength. A light may be
// listed in several blocks, so one already present is skipped.
void CLightList::Insert(CDynamicLight* light, const Vector& point) {
  for (int i = 0; i < capacity && entries[i].light; ++i) {
    if (entries[i].light == light) return;
  }
  const float dx = light->position.x - point.x, dy = light->position.y - point.y,
              dz = light->position.z - point.z;
  const float s = light->GetRankStrength(dx * dx + dy * dy + dz * dz);
  int at = 0;
  for (; at < capacity; ++at) {
    const sLightEntry& entry = entries[at];
    // A priority light stops at once and takes the front place, whatever its strength. Others pass
    // the priority entries and settle before the first weaker one: 0.6 goes between 0.9 and 0.5,
    // and equals keep their order of arrival.
    if (!entry.light || light->isPriority) break;
    if (entry.light->isPriority) continue;
    if (s > entry.strength) break;
  }
  if (at == capacity) return;
  // Shifting from the end keeps entries from being overwritten before they are copied; in a full
  // list the last one drops out.
  for (int i = capacity - 1; i > at; --i) entries[i] = entries[i - 1];
  entries[at] = {light, s};
}

void CLightList::CollectBlocks(const Vector& point, int firstRow, int lastRow, int firstColumn,
                               int lastColumn, bool dynamicOnly) {
  if (LightingOff()) return;
  CLightBlocks* terrain = LightTerrain();
  // An unset range (-1) covers no block; any other is clamped to the grid.
  if (terrain && firstRow >= 0 && firstColumn >= 0) {
    lastRow = ClampBlock(lastRow);
    lastColumn = ClampBlock(lastColumn);
    for (int row = ClampBlock(firstRow); row <= lastRow; ++row) {
      for (int column = ClampBlock(firstColumn); column <= lastColumn; ++column) {
        const auto& lights = terrain->GetBlockLights(row, column);
        CollectList(point, lights.data, lights.count, dynamicOnly);
      }
    }
  }
  // Runs even when nothing was collected, so the ambient is set and the lights of the previous
  // object do not linger.
  Apply();
}

void CLightList::CollectList(const Vector& point, CDynamicLight* const* lights, int count,
                             bool dynamicOnly) {
  for (int i = 0; i < count; ++i) {
    if (Accepts(lights[i], dynamicOnly)) Insert(lights[i], point);
  }
}

void CLightList::CollectForBox(const Vector& point, int firstRow, int lastRow, int firstColumn,
                               int lastColumn) {
  CollectBlocks(point, firstRow, lastRow, firstColumn, lastColumn, false);
}

void CLightList::CollectForCells(const Vector& point, int firstRow, int lastRow, int firstColumn,
                                 int lastColumn) {
  CollectBlocks(point, firstRow, lastRow, firstColumn, lastColumn, true);
}

// The block range holds first row, last row, first column, last column.
void CLightList::CollectForTemplate(const sLitObject& object) {
  const int32_t* r = object.blockRange;
  CollectForBox(object.centre, r[0], r[1], r[2], r[3]);
}

void CLightList::CollectForEffect(const sLitObject& object) {
  const int32_t* r = object.blockRange;
  CollectForCells(object.centre, r[0], r[1], r[2], r[3]);
}

void CLightList::CollectForTerrainA(const Vector& boxMin, const Vector& boxMax,
                                    CDynamicLight* const* lights, int count) {
  if (LightingOff()) return;
  // The middle of the box is the point that distances are measured from. The lights come from the
  // caller's list, so the blocks are not consulted.
  CollectList((boxMin + boxMax) * 0.5f, lights, count, false);
  Apply();
}

void CLightList::CollectForTerrainB(const Vector& boxMin, const Vector& boxMax,
                                    CDynamicLight* const* lights, int count) {
  if (LightingOff()) return;
  CollectList((boxMin + boxMax) * 0.5f, lights, count, true);
  Apply();
}

// Finds where the shadow of an object should be cast from, using only enabled shadow casters that
// are not below the floor. It fills the list but does not call Apply, so the GL lights stay as
// they were. The result is a light's position, a blend, or a plain direction when no light is
// strong enough.
Vector CLightList::CollectForObject(const sLitObject& object, float heightOffset) {
  const Vector up(0, 1, 0, 0);
  if (LightingOff()) return up;
  const Vector point = object.centre;
  const float floor = object.floor + heightOffset;
  const CDynamicLight* directional = nullptr;
  const int32_t* r = object.blockRange;
  CLightBlocks* terrain = LightTerrain();
  if (terrain && r[0] >= 0 && r[2] >= 0) {
    for (int row = ClampBlock(r[0]); row <= ClampBlock(r[1]); ++row) {
      for (int column = ClampBlock(r[2]); column <= ClampBlock(r[3]); ++column) {
        for (CDynamicLight* light : terrain->GetBlockLights(row, column)) {
          if (!light->isEnabled || !light->castsDynamicShadows) continue;
          if (light->position.y < floor) continue;
          if (light->position.w == 0.0f) directional = light;
          Insert(light, point);
        }
      }
    }
  }
  Vector d = directional ? directional->position : up;
  const sLightEntry& first = entries[0];
  if (!first.light || !(first.strength > 0.1f)) return d;
  const float s1 = first.strength;
  Vector source = first.light->position;
  if (capacity > 1 && entries[1].light && s1 - entries[1].strength < 0.1f) {
    // Two lights of nearly equal strength are mixed so that the source does not jump when they
    // swap ranks: a difference of 0 gives half each, 0.05 gives 0.75 to the first, and 0.1 leaves
    // the first alone.
    const float t = (s1 - entries[1].strength) * 5.0f + 0.5f;
    source = first.light->position * t + entries[1].light->position * (1.0f - t);
  }
  if (s1 >= 0.6f) return source;
  // A short vector is a direction. Stretched, it gives a point well away from the object that can
  // be mixed with a light's position; straight up becomes 400 units above.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 20.0f) d = d * 400.0f;
  const Vector q = point + d;
  // Runs from 0 at strength 0.1 to 1 at 0.6, joining the two early returns: at 0.35 the light and
  // the default point count half each.
  const float k = (s1 - 0.1f) * 1.9999999f;
  return source * k + q * (1.0f - k);
}

void CLightList::Apply() {
  if (gRenderingFeel && gRenderingFeel->Dynamic_lighting == 0) return;
  const int count = Count();
  // In the game nothing reaches the GL here; the choice is only noted, strongest first, for
  // sDrawLights::Apply.
  if (gInGameLighting) {
    gCurrentDrawLights.SetAmbient(ambient);
    gCurrentDrawLights.Clear();
    for (int i = 0; i < count; ++i) gCurrentDrawLights.Add(entries[i].light);
    gCurrentDrawLights.Nop();
    return;
  }
  GLSetLightModelAmbient(ambient);
  GLResetLights();
  if (count > 0) {
    GLPushMatrix();
    static const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Light positions are in world space, and the GL multiplies them by the matrix loaded at the
    // time. The object's own matrix would move them, hence the push and pop around the uploads.
    GLLoadMatrix(gCurrentViewMatrix ? *gCurrentViewMatrix : kIdentity);
    // The entries are in rank order, so the highest-ranked specular lights use up the allowance
    // first; the others are uploaded without highlights.
    int specularLeft = gRenderingFeel ? gRenderingFeel->Max_specular_lights_per_object : 1;
    for (int i = 0; i < count; ++i) {
      const CDynamicLight* light = entries[i].light;
      const bool specular = light->specularEnabled && specularLeft > 0;
      if (specular) --specularLeft;
      light->UploadToGL(specular);
    }
    GLPopMatrix();
  }
  GLDisableUnusedLights();
}

// ---------------------------------------------------------------------------------------------
// sDrawLights and its slots

// Through the context's record: a light that already sits in its slot with the same values (and,
// within one flush, the same placement) costs no call.
void sLightSlot::Upload(CDynamicLight* newLight) {
  inUse = 1;
  light = newLight;
  const GLenum number = GLenum(GL_LIGHT0 + glLight);
  GLLightf(number, GL_CONSTANT_ATTENUATION, light->attenuationConstant);
  // Slots are shared between draws: what an earlier immediate upload left here must not stay.
  GLLightf(number, GL_LINEAR_ATTENUATION, 0.0f);
  GLLightf(number, GL_QUADRATIC_ATTENUATION, light->attenuationQuadratic);
  // Position and direction go through the matrix loaded at this moment, so the caller must have
  // the view in place.
  GLLightfv(number, GL_POSITION, &light->position.x);
  GLLightfv(number, GL_SPOT_DIRECTION, &light->direction.x);
  GLLightf(number, GL_SPOT_CUTOFF, light->cutoff);
  GLLightf(number, GL_SPOT_EXPONENT, light->spotExponent);
  GLLightfv(number, GL_DIFFUSE, light->diffuseColor);
  // Set explicitly because GL light 0 starts with white specular, and an immediate upload may have
  // left a colour here.
  GLLightfv(number, GL_SPECULAR, kNoSpecular);
}

void sLightSlot::Reset() {
  light = nullptr;
  inUse = 0;
}

void sLightSlot::Enable(bool on) const {
  const GLenum number = GLenum(GL_LIGHT0 + glLight);
  if (on) {
    GLEnable(number);
  } else {
    GLDisable(number);
  }
}

// Shared by all sDrawLights, as the GL has one set of lights; slot i stands for GL light i.
sLightSlot sDrawLights::slots[kSlots] = {{nullptr, 0, 0}, {nullptr, 0, 1}, {nullptr, 0, 2},
                                          {nullptr, 0, 3}, {nullptr, 0, 4}, {nullptr, 0, 5},
                                          {nullptr, 0, 6}, {nullptr, 0, 7}};

sDrawLights::sDrawLights() = default;

// With the remembered lights gone, the next Apply finds no match and deals its lights out from
// slot 0.
void sDrawLights::ForgetSlots() {
  for (int i = 0; i < kSlots; ++i) {
    slots[i].Reset();
    slots[i].glLight = i;
  }
}

void sDrawLights::Clear() {
  count = 0;
  // The whole array is nulled, not just the used part, because SameAs compares all the slots.
  std::fill_n(requested, kSlots, nullptr);
}

void sDrawLights::Add(CDynamicLight* light) {
  // Lights beyond the last slot are dropped; CLightList adds in rank order, so those are its
  // lowest-ranked.
  if (count < kSlots) requested[count++] = light;
}

void sDrawLights::SetAmbient(const float* color) { std::copy_n(color, 4, ambient); }

// Compares pointers in order: the same lights in another order count as different, and a changed
// colour within a light goes unnoticed.
bool sDrawLights::SameAs(const sDrawLights& other) const {
  return count == other.count && std::equal(requested, requested + kSlots, other.requested) &&
         std::equal(ambient, ambient + 4, other.ambient);
}

// Lights that already have a slot keep it, so that repeated values can be skipped; the rest then
// take free slots. With A and B in slots 0 and 1, a request for B and C leaves B in 1 and puts C
// in 0.
void sDrawLights::Apply() {
  CDynamicLight* pending[kSlots];
  // Works on a copy, since placed lights are struck out and SameAs still needs the request intact.
  std::copy_n(requested, kSlots, pending);
  for (sLightSlot& slot : slots) slot.inUse = 0;
  for (CDynamicLight*& light : pending) {
    if (!light) continue;
    for (sLightSlot& slot : slots) {
      if (slot.light == light) {
        slot.inUse = 1;
        light = nullptr;
        break;
      }
    }
  }
  for (CDynamicLight* light : pending) {
    if (!light) continue;
    for (sLightSlot& slot : slots) {
      if (!slot.inUse) {
        slot.inUse = 1;
        slot.light = light;
        break;
      }
    }
  }
  for (sLightSlot& slot : slots) {
    slot.Enable(slot.inUse != 0);
    // A slot not in use keeps its old pointer, so its light can return to the same place later.
    // Here that pointer is only compared, not followed.
    if (slot.inUse) slot.Upload(slot.light);
  }
  GLSetLightModelAmbient(ambient);
}
