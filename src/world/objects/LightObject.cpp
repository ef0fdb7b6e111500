/*
 * Implements point, spot and directional lights: falloff ranges, colour animation and fades,
 * intensity at a surface, and the gathering of meshes that may cast shadows. The property fields
 * hold the configured values and DynamicLight the working state, so the setters and
 * UpdateProperties carry values from one to the other. A light on the manager's animated list is
 * driven by Animate, which computes currentColor and passes it on; fades use the same list. The
 * occluder queries come down to rectangles of terrain blocks and add to two lists. A w of 0 in a
 * light's position marks a direction.
 */
#include "world/objects/LightObject.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "properties/DescribedClassRow.h"
#include "properties/ValueNames.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "terrain/Terrain.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"

namespace {

// Blocks are numbered 0 to 63 along x and z, so the grid covers 64 * 160 = 10240 units a side.
constexpr float kBlockSize = 160.0f;
constexpr int kLastBlock = 63;
constexpr double kPi = 3.14159265358979323846;
// A directional light stands for the sun: it shines from its position towards this world point.
constexpr float kDirectionalCentre = 4000.0f;
constexpr float kDirectionalReach = 1000.0f;

// Alpha has to be 1 as well: a fade to black with alpha 0 does not count and leaves the light
// enabled.
bool IsOpaqueBlack(const Vector& c) {
  const float e = Vector::Epsilon;
  return std::fabs(c.x) < e && std::fabs(c.y) < e && std::fabs(c.z) < e &&
         std::fabs(c.w - 1.0f) < e;
}

// w a + (1 - w) b.
Vector Mix(const Vector& a, const Vector& b, float w) {
  return Vector(w * a.x + (1 - w) * b.x, w * a.y + (1 - w) * b.y, w * a.z + (1 - w) * b.z,
                w * a.w + (1 - w) * b.w);
}

double TicksPerSecond() { return CGlobalTimer::GetFrequency(); }

// Seconds as counter ticks. Data and scripts give the seconds: a value no tick count holds
// (infinite, NaN, beyond some 146 years) is bounded instead of overflowing the conversion.
int64_t SecondsToTicks(double seconds) {
  // Well inside the int64_t range of about 9.2e18, so the conversion is defined and the result can
  // be negated without overflow.
  constexpr double kLimit = 4.6e18;
  const double ticks = seconds * TicksPerSecond();
  // NaN is caught before the clamp, which would let it through to an undefined integer conversion.
  if (!(ticks == ticks)) return 0;
  return int64_t(std::clamp(ticks, -kLimit, kLimit));
}

// Times come from saved games too, so differences and steps never overflow: a difference is
// taken in floating point, a step stops at the ends of the tick range.
double SecondsBetween(int64_t later, int64_t earlier) {
  return (double(later) - double(earlier)) / TicksPerSecond();
}

// The room left is tested before adding, because signed overflow is undefined and could not be
// detected afterwards.
int64_t AddTicks(int64_t t, int64_t d) {
  if (d > 0 && t > INT64_MAX - d) return INT64_MAX;
  if (d < 0 && t < INT64_MIN - d) return INT64_MIN;
  return t + d;
}

// World coordinate to block number, held on the grid: 330 gives 2, -5 gives 0 and 20000 gives 63.
// The negated comparison also sends NaN to 0.
int BlockOf(float coordinate) {
  const float b = std::floor(coordinate / kBlockSize);
  if (!(b >= 0)) return 0;
  return b > kLastBlock ? kLastBlock : int(b);
}

// The same bounds as BlockOf, for a value that is already a block number.
int ClampBlock(double b) {
  if (!(b >= 0)) return 0;
  return b > kLastBlock ? kLastBlock : int(b);
}

// The parameters of one colour animation: the light's own or its lens flare's.
struct sColorChannel {
  int32_t mode;
  float fill;
  float cycle;
  float delay;
  float delayRandom;
  const Vector& secondary;
  // References, so that AnimateChannel writes its timing and colour straight back into the light's
  // own fields.
  int64_t& cycleStart;
  int64_t& lastChange;
  Vector& current;
};

// One frame of a colour animation. The sine's phase runs from the light's cycle start for the
// flare as for the light; the square wave follows the game time itself.
void AnimateChannel(const sColorChannel& c, const Vector& color, int64_t now, int64_t sineStart,
                    float r) {
  if (c.cycleStart > now) return;  // pausing after a cycle: the last colour holds
  switch (c.mode) {
    case CLightObject::ANIMATION_NONE:
      c.current = color;
      break;
    case CLightObject::ANIMATION_SINE: {
      // A cycle of no length has no phase: the light holds its colour rather than turn NaN.
      if (!(c.cycle > 0)) {
        c.current = color;
        break;
      }
      const double t = SecondsBetween(now, sineStart);
      // The weight belongs to the main colour, so a cycle begins at the secondary one. With a
      // cycle of 2 s, t = 0 gives w = 0 (secondary), t = 0.5 gives 0.5 and t = 1 gives 1 (main).
      const float w = float(0.5 - 0.5 * std::cos(2 * kPi * t / c.cycle));
      c.current = Mix(color, c.secondary, w);
      c.lastChange = now;
      break;
    }
    case CLightObject::ANIMATION_RANDOM:
      // The colour holds for a cycle's length after the last change, then jumps to a new random
      // mix of the two colours.
      if (SecondsBetween(now, c.lastChange) >= c.cycle) {
        c.current = Mix(color, c.secondary, r);
        c.lastChange = now;
      }
      break;
    case CLightObject::ANIMATION_SQUARE: {
      if (!(c.cycle > 0)) {
        c.current = color;
        break;
      }
      const double t = double(now) / TicksPerSecond();
      // With a cycle of 2 s and a fill of 0.25, t = 4.2 s lies 0.1 into the cycle and shows the
      // main colour; t = 5 s lies 0.5 in and shows the secondary. Lights with equal cycles switch
      // together, whatever their cycle starts.
      c.current = std::fmod(t, double(c.cycle)) / c.cycle < c.fill ? color : c.secondary;
      break;
    }
    default:  // "Parent" leaves the colour to others
      break;
  }
  // Once a cycle has run out, its start moves on by the cycle plus the delay. With cycle 2, delay
  // 1, delayRandom 0.5 and q = 0.75 the step is 2 + 1 + 0.25 = 3.25 s, which puts the start about
  // 1.25 s ahead of now, and the test at the top holds the colour until then. Stepping from the
  // old start rather than from now keeps frame times from adding drift.
  if (double(now) - double(c.cycleStart) > double(SecondsToTicks(c.cycle))) {
    const float q = RandomFloat(RANDOM_VISUAL);
    c.cycleStart = AddTicks(
        c.cycleStart, SecondsToTicks(double(c.cycle) + c.delay + (2.0 * q - 1.0) * c.delayRandom));
  }
}

CObjectManager* Manager() { return gObjectManager; }

// The direction from p towards the light and its length, with the light's strength there and
// the cosine to the normal; false where the surface faces away from a one-sided query or where
// the point is the light's own.
struct sLambert {
  // Unit vector from the surface point towards the light.
  float d[3];
  // Not capped here: it can exceed 1, and the intensity methods limit it.
  float a;
  // Not negative once Lambert has returned true, since a two-sided query turns the sign round.
  float c;
};

bool Lambert(const CLightObject& light, const Vector& p, const Vector& n, const Vector& from,
             bool twoSided, sLambert& out) {
  float d[3] = {from.x, from.y, from.z};
  // With w 0, from is already the direction towards the light; otherwise it is a position and the
  // surface point is subtracted.
  if (from.w != 0) {
    d[0] -= p.x;
    d[1] -= p.y;
    d[2] -= p.z;
  }
  const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float length = std::sqrt(squared);
  // Guards the division below, and rejects a NaN length too.
  if (!(length > 0)) return false;
  for (int i = 0; i < 3; ++i) out.d[i] = d[i] / length;
  out.a = light.GetStrengthAt(squared);
  out.c = out.d[0] * n.x + out.d[1] * n.y + out.d[2] * n.z;
  if (out.c < 0) {
    if (!twoSided) return false;
    out.c = -out.c;
  }
  return true;
}

void OutlineRGB(const CBaseObject& o, float (&rgb)[3]) {
  const Vector colour = o.GetOutlineColor();
  rgb[0] = colour.x;
  rgb[1] = colour.y;
  rgb[2] = colour.z;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and properties

CLightObject::CLightObject()
    : lightCycleStart(CGlobalTimer::GetFrequencyTicks()),
      lightLastChange(CGlobalTimer::GetFrequencyTicks()),
      flareCycleStart(CGlobalTimer::GetFrequencyTicks()),
      flareLastChange(CGlobalTimer::GetFrequencyTicks()) {
  // Kind bits add up through the constructors, so a spot light carries both this bit and its own.
  kind |= OBJ_LIGHT;
  displayColor = Vector(0.7f, 0, 0, 1);
}

CPointLightObject::CPointLightObject() {
  kind |= OBJ_POINT_LIGHT;
  // The scale stands for the range here: falloff starts at 5 and ends at 20.
  SetScale(Vector(5, 20, 1, 1));
}

CSpotLightObject::CSpotLightObject() {
  kind |= OBJ_SPOT_LIGHT;
  uint32_t bits = 0x429477CFu;
  float end;
  // Copies the bit pattern unchanged, which gives an exact float without reading an integer
  // through a float pointer.
  std::memcpy(&end, &bits, sizeof end);
  ApplyRange(60.0f, end);
  DynamicLight.SetConeAngle(Spread_angle, Spot_exponent);
}

CDirectionalLightObject::CDirectionalLightObject() {
  kind |= OBJ_DIRECTIONAL_LIGHT;
  Start_falloff = End_falloff = 1.0f;
  DynamicLight.SetRange(1.0f, 1.0f);
}

void CLightObject::UpdateProperties() {
  CBaseObject::UpdateProperties();
  const CVector3 range = CopyScale();
  // Reading the scale and setting it again looks idle, but it sends the loaded falloffs through
  // ApplyRange and on to DynamicLight. Both calls are virtual, so a spot light carries its
  // Spread_angle in z and refreshes its cone as well. A loaded start of 30 with an end of 20 comes
  // out as 19 and 20.
  SetScale(Vector(range.x, range.y, range.z, 1));
  DynamicLight.SetColorTerms(&Color.x);
  DynamicLight.SetSpecular(&Specular_color.x, Specular_light_model != 0);
  DynamicLight.isDynamic = Dynamic_light ? 1 : 0;
  DynamicLight.isPriority = Prioritize_light ? 1 : 0;
  DynamicLight.castsDynamicShadows = Casts_dynamic_shadows ? 1 : 0;
  DynamicLight.lightModel = Light_model_mode;
  ResetColors();
}

void CLightObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  if (CObjectManager* manager = Manager()) manager->AddObjectToLightsList(this);
  // Comes after the base has bound the template, so DynamicLight picks up the values the fields
  // hold by then.
  UpdateProperties();
}

void CLightObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  if (CObjectManager* manager = Manager()) manager->AddObjectToLightsList(this);
}

void CLightObject::ReplaceReference(uint32_t oldID, uint32_t newID) {
  CBaseObject::ReplaceReference(oldID, newID);
  // A gathered mesh sits in both lists, so both need the replacement. The loops take references to
  // the pointers so that the slots themselves can change.
  for (CBaseObject*& occluder : occluders) ReplaceHeld(occluder, oldID, newID);
  for (CMeshObject*& occluder : LightmapOccluders) ReplaceHeld(occluder, oldID, newID);
}

void CLightObject::RemoveFromScene() {
  // Leaves the animated list before the base takes the object out of the scene, so Animate is not
  // driven from that list afterwards.
  if (CObjectManager* manager = Manager()) manager->RemoveObjectFromAnimatedList(this);
  CBaseObject::RemoveFromScene();
}

// Keeps start at or below end for positive ranges. When they cross, the stored start tells which
// one moved. With 60 stored, a start of 80 against an end of 70 pushes the end to 84; an end of 50
// against the unchanged 60 pulls the start to 47.5. The comparison must therefore come before
// Start_falloff is overwritten.
void CLightObject::ApplyRange(float start, float end) {
  if (start > end) {
    if (start > Start_falloff) {
      end = start * 1.05f;
    } else {
      start = end * 0.95f;
    }
  }
  Start_falloff = start;
  End_falloff = end;
  DynamicLight.SetRange(start, end);
  DynamicLight.UpdateBlocks();
}

void CLightObject::SetScale(const Vector& scale) { ApplyRange(scale.x, scale.y); }

CVector3 CLightObject::CopyScale() const { return CVector3(Start_falloff, End_falloff, 1); }

void CSpotLightObject::SetScale(const Vector& scale) {
  // Set before ApplyRange and SetConeAngle so that the range and the cone come from the same
  // scale.
  Spread_angle = scale.z;
  ApplyRange(scale.x, scale.y);
  DynamicLight.SetConeAngle(Spread_angle, Spot_exponent);
}

CVector3 CSpotLightObject::CopyScale() const {
  return CVector3(Start_falloff, End_falloff, Spread_angle);
}

void CLightObject::UpdateLocation() {
  CBaseObject::UpdateLocation();
  DynamicLight.SetTransform(renderMatrix);
  DynamicLight.UpdateBlocks();
}

void CDirectionalLightObject::UpdateLocation() {
  CBaseObject::UpdateLocation();
  Matrix toLight = renderMatrix;
  // Turns the position into the vector from the world point (4000, 0, 4000) to the light: a light
  // at (5000, 3000, 4000) gives (1000, 3000, 0). The w of 0 marks it as a direction. This is done
  // on a copy, so the object's own matrix keeps its position.
  toLight[3].x -= kDirectionalCentre;
  toLight[3].z -= kDirectionalCentre;
  toLight[3].w = 0;
  DynamicLight.SetTransform(toLight);
  DynamicLight.UpdateBlocks();
}

// ---------------------------------------------------------------------------------------------
// Switching, animation and fades

void CLightObject::Enable(bool on) {
  DynamicLight.isEnabled = on ? 1 : 0;
  // Without a light animation the configured colour is put back on switching, in either direction.
  // Callers that need another colour must save or set it with this in mind.
  if (Light_animation_mode == ANIMATION_NONE) SetCurrentColor(Color);
}

void CLightObject::SetCurrentColor(const Vector& color) {
  currentColor = color;
  DynamicLight.SetColor(&currentColor.x);
}

void CLightObject::ResetColors() {
  currentFlareColor = Flare_color;
  currentColor = Color;
}

void CLightObject::RestartAnimation(int64_t now) {
  // A positive offset moves the start into the past: 0.5 begins the animation half a second into
  // its cycle. A negative one puts the start ahead of now, and AnimateChannel waits for it.
  lightCycleStart = lightLastChange = AddTicks(now, -SecondsToTicks(Light_animation_time_offset));
  flareCycleStart = flareLastChange = AddTicks(now, -SecondsToTicks(Flare_animation_time_offset));
}

bool CLightObject::NeedsUpdate() const {
  return CBaseObject::NeedsUpdate() || Light_animation_mode != ANIMATION_NONE ||
         Flare_animation_mode != ANIMATION_NONE;
}

void CLightObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  // Other status values go to the base alone and leave the animation timing as it is.
  if (status != 0) return;
  CObjectManager* manager = Manager();
  if (manager &&
      (Light_animation_mode != ANIMATION_NONE || Flare_animation_mode != ANIMATION_NONE))
    manager->AddObjectToAnimatedList(this);
  RestartAnimation(time);
}

bool CLightObject::TotalDisable(bool flag, bool subtree) {
  const bool answer = CBaseObject::TotalDisable(flag, subtree);
  CObjectManager* manager = Manager();
  bool joined = false;
  if (manager) {
    if (flag) {
      manager->RemoveObjectFromAnimatedList(this);
    } else if (Light_animation_mode != ANIMATION_NONE || Flare_animation_mode != ANIMATION_NONE) {
      manager->AddObjectToAnimatedList(this);
      joined = true;
    }
  }
  // True also when this light joined the animated list, even if the base answered false.
  return answer || joined;
}

// Computes the frame's colours in layers: the animation first, then a fade, which replaces its
// result, and last the hand-over to DynamicLight. One random value serves both channels.
void CLightObject::Animate(int64_t now, float step, int flags) {
  const float r = RandomFloat(RANDOM_VISUAL);
  // The flare goes first because its sine takes its phase from lightCycleStart, which the light's
  // own call below may move on.
  AnimateChannel({Flare_animation_mode, Flare_animation_square_fill, Flare_animation_cycle_time,
                  Flare_delay_time_after_cycle, Flare_delay_time_after_cycle_rnd,
                  Flare_secondary_color, flareCycleStart, flareLastChange, currentFlareColor},
                 Color, now, lightCycleStart, r);
  if (!animationEnabled) {
    currentColor = Color;
  } else {
    AnimateChannel({Light_animation_mode, Light_animation_square_fill, Light_animation_cycle_time,
                    Light_delay_time_after_cycle, Light_delay_time_after_cycle_rnd,
                    Light_secondary_color, lightCycleStart, lightLastChange, currentColor},
                   Color, now, lightCycleStart, r);
  }
  if (fadeDuration > 0) {
    // A fade that starts later holds its start colour until then, rather than run the colour
    // beyond it.
    double u = std::max(0.0, SecondsBetween(now, fadeStartTime) / fadeDuration);
    // The fade is over: the light leaves the animated list, but fadeDuration stays set, so a
    // further call still gives the target colour.
    if (u >= 1) {
      u = 1;
      if (CObjectManager* manager = Manager()) manager->RemoveObjectFromAnimatedList(this);
      // Enable can put currentColor back to Color, so this has to come before the mix below, which
      // sets the target colour again.
      if (IsOpaqueBlack(fadeTargetColor)) Enable(false);
    }
    // u weighs the target: a quarter of the way through, the colour is 0.25 target and 0.75 start.
    currentColor = Mix(fadeTargetColor, fadeStartColor, float(u));
  }
  DynamicLight.SetColor(&currentColor.x);
}

// Takes over from a running animation or fade, then either starts a timed fade that Animate
// carries out or sets the target at once. A target of opaque black leaves the light disabled in
// both cases.
void CLightObject::StartFade(const CGameTime& start, float duration, const Vector& target) {
  CObjectManager* manager = Manager();
  // Whatever keeps the light animating ends first, at the stored target.
  if (manager && manager->IsOnAnimatedList(this)) {
    SetCurrentColor(fadeTargetColor);
    manager->RemoveObjectFromAnimatedList(this);
    // Drops the old fade, so that Animate does not go on applying it if the new colour is set at
    // once.
    fadeDuration = 0;
    if (IsOpaqueBlack(currentColor)) Enable(false);
  }
  // A negative duration would never end and drive the colour past both ends: like 0, it takes
  // the colour at once.
  if (duration > 0) {
    // Saved before Enable(true) below, which resets currentColor to Color on a light without
    // animation.
    fadeStartColor = currentColor;
    fadeTargetColor = target;
    fadeStartTime = start.Value;
    fadeDuration = duration;
    if (manager) manager->AddObjectToAnimatedList(this);
    Enable(true);
    return;
  }
  SetCurrentColor(target);
  if (IsOpaqueBlack(target)) Enable(false);
}

// Takes components on a scale of 256: 128 becomes 0.5 and 256 becomes 1. Black needs a w of 256 to
// count as opaque and end with the light off.
void CLightObject::FadeV(const CGameTime& start, float duration, const Vector& color256) {
  StartFade(start, duration,
            Vector(color256.x / 256, color256.y / 256, color256.z / 256, color256.w / 256));
}

// Scales the configured Color and not the current one, so two fades by 0.5 end at half, not at a
// quarter.
void CLightObject::Fade(const CGameTime& start, float duration, float factor) {
  // The factor scales the colour, not its alpha: a factor of 0 is opaque black, which ends
  // with the light switched off.
  StartFade(start, duration, Vector(Color.x * factor, Color.y * factor, Color.z * factor, Color.w));
}

// ---------------------------------------------------------------------------------------------
// Intensity

float CLightObject::GetStrengthAt(float squaredDistance) const {
  return DynamicLight.GetStrengthAt(squaredDistance);
}

float CLightObject::GetIntensityAt(const Vector& p, const Vector& n, const Vector& light,
                                   const Vector&, bool twoSided) const {
  sLambert l;
  if (!Lambert(*this, p, n, light, twoSided, l)) return 0;
  // Strength is capped at 1: with a cosine of 0.6, a strength of 2.5 gives 0.6 and one of 0.5
  // gives 0.3.
  return l.a > 1 ? l.c : l.c * l.a;
}

float CSpotLightObject::GetIntensityAt(const Vector& p, const Vector& n, const Vector& light,
                                       const Vector&, bool twoSided) const {
  sLambert l;
  if (!Lambert(*this, p, n, light, twoSided, l)) return 0;
  const Vector& s = DynamicLight.direction;
  const float sLength = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  if (!(sLength > 0)) return 0;
  // Cosine between the beam and the line from the light to the point. The minus is needed because
  // l.d runs the other way, towards the light.
  const float b = -(l.d[0] * s.x + l.d[1] * s.y + l.d[2] * s.z) / sLength;
  // Spread_angle is measured from the beam's axis, in degrees. At 30 the limit is about 0.866, so
  // a point with b = 0.8 lies outside the cone and gets nothing.
  if (std::cos(Spread_angle * float(kPi) / 180.0f) >= b) return 0;
  // Dims the light away from the axis: with an exponent of 2, b = 0.9 leaves 0.81.
  const float v = std::pow(b, Spot_exponent);
  return l.a > 1 ? v * l.c : l.a * v * l.c;
}

// ---------------------------------------------------------------------------------------------
// Shadow casters

void CLightObject::GetLightBlock(int& bx, int& bz) const {
  bx = BlockOf(renderMatrix[3].x);
  bz = BlockOf(renderMatrix[3].z);
}

Vector CLightObject::GetLightPoint(const Vector& from) const {
  const Vector& l = DynamicLight.position;
  if (l.w != 0) return Vector(renderMatrix[3].x, renderMatrix[3].y, renderMatrix[3].z, 1);
  const float length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  // Scales the direction to a length of 1000: (0, 3000, 4000) has length 5000, so k is 0.2 and the
  // offset (0, 600, 800). A zero direction gives k = 0 and returns the point asked about.
  const float k = length > 0 ? kDirectionalReach / length : 0.0f;
  return Vector(from.x + k * l.x, from.y + k * l.y, from.z + k * l.z, 1);
}

void CLightObject::CollectBlock(int bx, int bz) { CollectRectangle(bx, bz, bx, bz, nullptr); }

// Adds the meshes listed in a rectangle of blocks to both occluder lists. The corners may come in
// either order and may lie off the grid. Nothing is cleared first, so successive calls accumulate.
// With overlap given, a mesh must also touch that box.
void CLightObject::CollectRectangle(int x0, int z0, int x1, int z1, const CBoundingBox* overlap) {
  CObjectManager* manager = Manager();
  CTerrain* terrain = manager ? manager->Terrain : nullptr;
  if (!terrain) return;
  const int xa = ClampBlock(std::min(x0, x1)), xb = ClampBlock(std::max(x0, x1));
  const int za = ClampBlock(std::min(z0, z1)), zb = ClampBlock(std::max(z0, z1));
  for (int x = xa; x <= xb; ++x) {
    for (int z = za; z <= zb; ++z) {
      const sTerrainBlockSlot* slot = terrain->GetBlockSlot(x, z);
      if (!slot) continue;
      for (int i = 0; i < slot->Objects.count; ++i) {
        CBaseObject* o = slot->Objects.data[i];
        if (!o || o->GetType() != OBJ_MESH || o->Optimized == 2) continue;
        // Rectangles from successive calls can cover the same blocks, so an object already
        // gathered is passed over.
        if (std::find(occluders.begin(), occluders.end(), o) != occluders.end()) continue;
        if (overlap) {
          CBoundingBox box;
          o->GetGlobalBB(box);
          if (!box.CollidesWithAABB(*overlap)) continue;
        }
        occluders.Add(o, true);
        if (auto* mesh = dynamic_cast<CMeshObject*>(o)) LightmapOccluders.Add(mesh, true);
      }
    }
  }
}

void CLightObject::CollectOccluders(int bx, int bz) {
  int lx, lz;
  GetLightBlock(lx, lz);
  if (DynamicLight.position.w == 0) {
    bx += lx;
    bz += lz;
  }
  // The rectangle between the two blocks contains the blocks that a straight line between them
  // crosses. A positioned light in block (3, 4) and a target in (6, 2) give x 3 to 6 and z 2 to 4.
  CollectRectangle(lx, lz, bx, bz, nullptr);
}

void CDirectionalLightObject::CollectOccluders(int bx, int bz) {
  const int block[2] = {ClampBlock(bx), ClampBlock(bz)};
  const double d[2] = {DynamicLight.position.x, DynamicLight.position.z};
  // The walk steps along the axis of the smaller component (z on a tie lost by x), moving a band
  // along the other. With the stepping component 0 the band's formula has no meaning: the walk
  // follows the other axis alone, and with neither component (a light straight above or below)
  // only the block itself lies towards the light.
  const int step = std::fabs(d[0]) > std::fabs(d[1]) ? 1 : 0;
  // In these pairs index 0 is x and 1 is z. Components of equal size leave step at 0.
  const int band = 1 - step;
  int at[2] = {block[0], block[1]};
  // Gathers a strip one block thick: bandFirst to bandLast along bandAxis, at the walk's present
  // place on the other axis. It holds at by reference and so follows the walk.
  auto collect = [this, &at](int bandFirst, int bandLast, int bandAxis) {
    int lo[2] = {at[0], at[1]}, hi[2] = {at[0], at[1]};
    lo[bandAxis] = bandFirst;
    hi[bandAxis] = bandLast;
    CollectRectangle(lo[0], lo[1], hi[0], hi[1], nullptr);
  };
  if (d[step] == 0) {
    if (d[band] == 0) {
      CollectBlock(block[0], block[1]);
      return;
    }
    const int sign = d[band] > 0 ? 1 : -1;
    // The start was clamped to 0..63 and moves one block at a time, so the test for inequality is
    // sure to meet the edge.
    for (; at[band] != (sign > 0 ? kLastBlock : 0); at[band] += sign) collect(at[step], at[step], step);
    return;
  }
  // g is how many blocks the direction crosses along the band axis for one block of the step axis,
  // at least 1 by the choice of axes; move is the same amount with its sign.
  const double g = std::fabs(d[band] / d[step]);
  const double move = d[band] / std::fabs(d[step]);
  const int sign = d[step] > 0 ? 1 : -1;
  // The band reaches g to both sides of the block. For direction (1, 2) and block (10, 20), g and
  // move are 2, so l = 18 and u = 23: at x = 10 it covers z 18 to 23, and at x = 11 z 20 to 25.
  double l = block[band] - g, u = block[band] + g + 1;
  for (; at[step] != (sign > 0 ? kLastBlock : 0); at[step] += sign) {
    const double first = std::floor(l), last = std::floor(u + 1) - 1;
    // A band wholly off the grid is skipped; clamping it would wrongly gather the edge block.
    if (last >= 0 && first <= kLastBlock) collect(ClampBlock(first), ClampBlock(last), band);
    l += move;
    u += move;
  }
}

void CLightObject::CollectOccludersForBox(CBaseObject* object, const CBoundingBox& box) {
  if (!box.IsValid()) return;
  // Without an object the centre of the box serves as the point from which the light is sought.
  const Vector from = object ? object->renderMatrix[3] : Vector(box.GetCenter());
  const Vector light = GetLightPoint(from);
  CBoundingBox span = box;
  span.Expand(light.x, light.y, light.z);
  // The span holds the box and the light's point. It picks the blocks and also filters the meshes,
  // since a block may list some that lie clear of the span.
  CollectRectangle(BlockOf(span.min.x), BlockOf(span.min.z), BlockOf(span.max.x),
                   BlockOf(span.max.z), &span);
}

void CLightObject::CollectOccludersForObject(CBaseObject* object) {
  if (!object) return;
  CBoundingBox box;
  object->GetGlobalBB(box);
  if (!box.IsValid()) return;
  const Vector light = GetLightPoint(object->renderMatrix[3]);
  box.Expand(light.x, light.y, light.z);
  // No box filter here, so meshes in the covered blocks are taken even if they lie clear of the
  // object and the light.
  CollectRectangle(BlockOf(box.min.x), BlockOf(box.min.z), BlockOf(box.max.x), BlockOf(box.max.z),
                   nullptr);
}

// ---------------------------------------------------------------------------------------------
// Boxes and drawing

void CPointLightObject::GetMyBoundingBox(CBoundingBox& box) const {
  const float e = End_falloff;
  box.Set(CVector3(-e, -e, -e), CVector3(e, e, e));
}

void CSpotLightObject::GetMyBoundingBox(CBoundingBox& box) const {
  // Half the width of the cone at Start_falloff: a spread of 45 and a start of 60 give 60.
  const float side = std::tan(Spread_angle * float(kPi) / 180.0f) * Start_falloff;
  box.Set(CVector3(-side, -side, -End_falloff), CVector3(side, side, End_falloff));
}

void CDirectionalLightObject::GetMyBoundingBox(CBoundingBox& box) const {
  const float e = End_falloff;
  box.Set(CVector3(-e, -e, -e), CVector3(e, e, e));
  const Vector& p = renderMatrix[3];
  // The box is relative to the light, so the world point (4000, 0, 4000) has the position
  // subtracted. This takes in the line that Draw runs to that point.
  box.Expand(kDirectionalCentre - p.x, -p.y, kDirectionalCentre - p.z);
}

bool CLightObject::IsVisible(int pass, int options) {
  if (pass == RENDER_PASS_GAME && !gShowLights) return false;
  return CBaseObject::IsVisible(pass, options);
}

bool CLightObject::IsCullable() const { return gShowLights; }

void CLightObject::Render(int pass, int prepared) {
  if (prepared) return;
  DrawTransformed(pass);
}

void CLightObject::Select(int mode) {
  CBaseObject::Select(mode);
  // Read after the base call, which may change isSelected.
  DynamicLight.selectedInEditor = isSelected;
}

void CLightObject::DrawRanges() const {
  float rgb[3];
  OutlineRGB(*this, rgb);
  DrawSphereGizmo(rgb, Start_falloff);
  DrawSphereGizmo(rgb, End_falloff);
}

void CPointLightObject::Draw(int pass) {
  if (pass != RENDER_PASS_GAME) DrawRanges();
}

void CSpotLightObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  float rgb[3];
  OutlineRGB(*this, rgb);
  DrawSpotGizmo(Start_falloff, End_falloff, Spread_angle, rgb);
}

void CDirectionalLightObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  DrawRanges();
  const Vector& p = renderMatrix[3];
  // Drawn in the light's own coordinates, from its origin to the point the light shines towards.
  DrawLine3D(Vector(0, 0, 0, 1), Vector(kDirectionalCentre - p.x, -p.y, kDirectionalCentre - p.z, 1));
}

// The light's position is kept in world space already, so it goes to the GL under the view
// alone.
void CPointLightObject::UploadLight() { DynamicLight.UploadToGL(specularUpload != 0); }
void CSpotLightObject::UploadLight() { DynamicLight.UploadToGL(specularUpload != 0); }
void CDirectionalLightObject::UploadLight() { DynamicLight.UploadToGL(specularUpload != 0); }

namespace {

const char* const kLightModelNames[] = {"Softimage", "OpenGL", nullptr};

}  // namespace

// The entries bind straight to the members, so a value written through them reaches DynamicLight
// when UpdateProperties passes it on.
void DescribeLightObject(CSchemaBuilder<CLightObject>& fields) {
  using L = CLightObject;
  fields.CheckChoiceRanges();
  fields.Int<&L::s_lightobject_blk1_begin>("s_lightobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Light_properties");
  fields.Bool<&L::Dynamic_light>("Dynamic_light");
  fields.Bool<&L::Prioritize_light>("Prioritize_light");
  fields.Bool<&L::Affects_characters>("Affects_characters");
  fields.Bool<&L::Casts_dynamic_shadows>("Casts_dynamic_shadows");
  fields.Vector4<&L::Color>("Color");
  fields.Int<&L::Lightmap_specular_color>("Lightmap_specular_color");
  fields.Bool<&L::Specular_light_model>("Specular_light_model");
  fields.Vector4<&L::Specular_color>("Specular_color");
  fields.Bool<&L::Cast_shadows>("Cast_shadows");
  fields.Enum<&L::Light_model_mode>("Light_model_mode", kLightModelNames);
  fields.Float<&L::Start_falloff>("Start_falloff");
  fields.Float<&L::End_falloff>("End_falloff");
  fields.Section("Light_animation_properties");
  fields.Enum<&L::Light_animation_mode>("Light_animation_mode", kAnimationModeNames);
  fields.Float<&L::Light_animation_square_fill>("Light_animation_square_fill");
  fields.Float<&L::Light_animation_cycle_time>("Light_animation_cycle_time");
  fields.Float<&L::Light_delay_time_after_cycle>("Light_delay_time_after_cycle");
  fields.Float<&L::Light_delay_time_after_cycle_rnd>("Light_delay_time_after_cycle_rnd");
  fields.Float<&L::Light_animation_time_offset>("Light_animation_time_offset");
  fields.Vector4<&L::Light_secondary_color>("Light_secondary_color");
  fields.Section("Flare_properties");
  fields.Vector4<&L::Flare_color>("Flare_color");
  fields.Float<&L::Flare_size>("Flare_size");
  fields.Float<&L::Flare_offset>("Flare_offset");
  fields.Chars<&L::Flare_texture_file>("Flare_texture_file");
  fields.Section("Flare_animation_properties");
  fields.Enum<&L::Flare_animation_mode>("Flare_animation_mode", kAnimationModeNames);
  fields.Float<&L::Flare_animation_square_fill>("Flare_animation_square_fill");
  fields.Float<&L::Flare_animation_cycle_time>("Flare_animation_cycle_time");
  fields.Float<&L::Flare_delay_time_after_cycle>("Flare_delay_time_after_cycle");
  fields.Float<&L::Flare_delay_time_after_cycle_rnd>("Flare_delay_time_after_cycle_rnd");
  fields.Float<&L::Flare_animation_time_offset>("Flare_animation_time_offset");
  fields.Vector4<&L::Flare_secondary_color>("Flare_secondary_color");
}

void DescribeSpotLightObject(CSchemaBuilder<CSpotLightObject>& fields) {
  using S = CSpotLightObject;
  fields.Section("Spotlight_properties");
  fields.Float<&S::Spread_angle>("Spread_angle");
  fields.Float<&S::Spot_exponent>("Spot_exponent");
}

namespace {

// The rows of this file's classes in the table of described classes.
const CDescribedClassRow<CLightObject, CBaseObject, DescribeLightObject> kLightObjectRow(
    "CLightObject", 6);
// Names no describing function, as this class adds no fields of its own to those of CLightObject.
const CDescribedClassRow<CPointLightObject, CLightObject> kPointLightObjectRow("CPointLightObject",
                                                                               28);
const CDescribedClassRow<CSpotLightObject, CLightObject, DescribeSpotLightObject>
    kSpotLightObjectRow("CSpotLightObject", 29);
const CDescribedClassRow<CDirectionalLightObject, CLightObject> kDirectionalLightObjectRow(
    "CDirectionalLightObject", 30);

}  // namespace
