/*
 * Builds four ring-shaped effect primitives as triangle strips in local space and sends them to a
 * draw batch under a world matrix. The cylinder, the sphere and the torus compute one ring at a
 * time into two alternating stack buffers and join each ring to the one before it, while the flat
 * torus writes its single strip directly. A Draw that is not turned away by its early tests ends
 * its batch into worldBox, even when draw is false. The cylinder then tests the player's position,
 * on drawing calls only, and sends its script event through the effect that owns it.
 */
#include "visuals/Efx3dShapePrimitives.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/DegreeTables.h"
#include "mesh/animation/EventNames.h"
#include "visuals/Efx3dDrawBatch.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/EValue.h"
#include "world/objects/ListedCharacter.h"

namespace {

// Degrees to radians for the sphere and the torus, which call the sine functions directly. The
// cylinder works in whole degrees and reads tables instead.
constexpr float kRadians = 3.14159265358979f / 180;

// A vertex of a ring as it is built before being sent.
struct sRingVertex {
  // Position in the primitive's local space, then the texture coordinates; the batch is given the
  // world matrix separately.
  float x, y, z, u, v;
};

// The strip between two rings of n + 1 vertices each: the previous ring's vertex j, then the
// current ring's.
void SendStrip(CEfx3dDrawBatch& batch, const sRingVertex* previous, const sRingVertex* current,
               int n, const float* previousColor = nullptr, const float* currentColor = nullptr) {
  // Alternating a vertex of each ring gives 2(n + 1) vertices and so 2n triangles: 10 segments
  // send 22 vertices for 20 triangles. Both rings must hold n + 1 filled entries, the last one
  // closing the circle.
  batch.BeginElement(PRIMITIVE_TRIANGLE_STRIP);
  for (int j = 0; j <= n; ++j) {
    const sRingVertex& a = previous[j];
    const sRingVertex& b = current[j];
    // Each ring has one colour for all its vertices, so a colour change runs only from ring to
    // ring. The sphere and the torus pass no colours and put theirs in the draw state.
    batch.Vertex(a.x, a.y, a.z, a.u, a.v, previousColor);
    batch.Vertex(b.x, b.y, b.z, b.u, b.v, currentColor);
  }
  batch.EndElement();
}

// Limits the count from above only. Zero and negative counts come back unchanged, so each caller
// has to turn them away before dividing by the count.
int ClampCount(int32_t count, int most) { return count > most ? most : count; }

}  // namespace

// The text is changed inside the parameter itself, so whatever reads the parameter later sees the
// upper-case form. The cast to unsigned char is needed because toupper is undefined for negative
// char values other than EOF.
int32_t ResolveEfx3dCollisionEvent(CEfx3dStringParameter& name) {
  if (!name.text) return GetEventCode("");
  for (char* c = name.text; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
  return GetEventCode(name.text);
}

// When there is no player, out is left untouched, so the result must be checked before the
// position is used.
bool GetEfx3dPlayerPosition(Vector& out) {
  const CListedCharacter* player =
      gObjectManager ? gObjectManager->PlayerCharacters.first : nullptr;
  if (!player) return false;
  out = player->GetPosition();
  return true;
}

// The path to the source goes from the primitive to the element that owns it, then to that
// element's effect, with a null test at each step. True means that NotifyObject was called; the
// cylinder relies on this to decide whether its one event has been spent.
bool SendEfx3dCollisionEvent(const CEfx3dPrimitive& primitive, int32_t event) {
  if (event == gEventNone) return false;
  CCombatEffect* effect = primitive.owner ? primitive.owner->owner : nullptr;
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  CListedCharacter* player = gObjectManager ? gObjectManager->PlayerCharacters.first : nullptr;
  if (!source || !player) return false;
  NotifyObject(eventtype{event, 0}, source, sEValue::FromObject(source, nullptr),
               sEValue::FromObject(player, nullptr));
  return true;
}

// Cylinder

namespace {
// The order must match the list in GetParameter, since one index selects both the name and the
// parameter. An entry added to one of them needs its partner at the same place in the other.
const char* const kCylinderNames[] = {"Latitude",
                                      "Longitude",
                                      "Radius",
                                      "Height",
                                      "uTexRepeat",
                                      "vTexRepeat",
                                      "BottomColor",
                                      "TopColor",
                                      "Texture",
                                      "BlendFunc",
                                      "Position",
                                      "Rotation",
                                      "TopRadius",
                                      "Scale",
                                      "Alpha Intensity",
                                      "Additive color",
                                      "Test PC collision",
                                      "Event for PC collision"};
}  // namespace

// With these defaults the tube has 3 bands of 10 segments, 20 high. TopRadius equals Radius, so
// enabling it without changing its value still gives a straight tube.
CEfx3dCylinder::CEfx3dCylinder() {
  SetEfx3dDefault(Latitude, 3);
  SetEfx3dDefault(Longitude, 10);
  SetEfx3dDefault(Radius, 10);
  SetEfx3dDefault(Height, 20);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  TopColor.SetConstant(0, 0, 1, 0.5f);
  SetEfx3dDefault(TopRadius, 10);
  SetEfx3dDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
  // The same lookup that ResolveEfx3dCollisionEvent makes for a parameter without text, so a
  // cylinder that was not read from a file starts with a matching code.
  eventCode = GetEventCode("");
}

const char* CEfx3dCylinder::GetParameterName(int index) const {
  return PickEfx3dName(index, kCylinderNames);
}

// Position, Rotation, Scale and AdditiveColor are members of the base class but take their places
// in this list. CEfx3dVisElement::ResetPrimitives counts up from 0 until it gets null, so a gap in
// the list would hide the parameters behind it.
CEfx3dParameter* CEfx3dCylinder::GetParameter(int index) {
  return PickEfx3dParameter(
      index, {&Latitude, &Longitude, &Radius, &Height, &UTexRepeat, &VTexRepeat, &BottomColor,
              &TopColor, &Texture, &BlendFunc, &Position, &Rotation, &TopRadius, &Scale,
              &AlphaIntensity, &AdditiveColor, &TestCollision, &CollisionEvent});
}

// The file finds parameters by key, so this order is independent of the index order in
// GetParameter. The key effE has no parameter bound to it.
void CEfx3dCylinder::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"lati", &Latitude},
                      {"long", &Longitude},
                      {"cylR", &Radius},
                      {"cylH", &Height},
                      {"uTeR", &UTexRepeat},
                      {"vTeR", &VTexRepeat},
                      {"boCo", &BottomColor},
                      {"toCo", &TopColor},
                      {"text", &Texture},
                      {"blen", &BlendFunc},
                      {"cyTR", &TopRadius},
                      {"alIn", &AlphaIntensity},
                      {"effE", nullptr},
                      {"posi", &Position},
                      {"rota", &Rotation},
                      {"scal", &Scale},
                      {"addC", &AdditiveColor},
                      {"cfpc", &TestCollision},
                      {"cfpn", &CollisionEvent}});
  // The code itself is not stored; it is derived from the text after reading. Code that changes
  // CollisionEvent in another way has to resolve it again, or the old eventCode stays in use.
  if (file.GetMode() == CChunkFile::MODE_READ)
    eventCode = ResolveEfx3dCollisionEvent(CollisionEvent);
}

// The base copies first, then the code is taken over as already resolved, without a new lookup.
// The cast leaves eventCode alone when other is a different kind.
void CEfx3dCylinder::CopyFrom(const CEfx3dPrimitive& other) {
  CEfx3dPrimitive::CopyFrom(other);
  if (const auto* same = dynamic_cast<const CEfx3dCylinder*>(&other)) eventCode = same->eventCode;
  fired = false;
}

void CEfx3dCylinder::Draw(const Matrix& parent, bool draw) {
  // Only segments needs a cap, because it sizes the ring buffers. Rings are kept two at a time, so
  // Latitude can be large without overrunning anything.
  const int segments = ClampCount(Longitude.value, kEfx3dCylinderSegments);
  const int rings = Latitude.value;
  // No tessellation to build: nothing drawn, nothing divided by.
  if (segments < 1 || rings < 1) return;
  // The larger of the two alphas is tested, so a tube that fades out at one end is still drawn.
  // Returning here leaves worldBox as it was and also skips the player test.
  if (IsEfx3dInvisible(BlendFunc.value, std::max(BottomColor.color[3], TopColor.color[3]))) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  sEfx3dDrawState state;
  state.twoSided = true;
  state.blend = BlendFunc.value;
  state.texture = Texture.glName;
  state.additive = &AdditiveColor;
  CEfx3dDrawBatch batch(world, draw, state);

  const float radius = Radius.Get();
  const float height = Height.Get();
  const float intensity = AlphaIntensity.Get();
  // Ring i is written to slot i & 1, over ring i - 2, which is no longer needed. Slot (i - 1) & 1
  // still holds the previous ring, and the colours alternate in the same way.
  sRingVertex rings2[2][kEfx3dCylinderSegments + 1];
  float colors[2][4];
  for (int i = 0; i <= rings; ++i) {
    sRingVertex* ring = rings2[i & 1];
    float* color = colors[i & 1];
    // Runs from 0 at the bottom to exactly 1 at the top: with Latitude 3 and Height 20 the rings
    // lie at about 0, 6.67, 13.33 and 20.
    const float f = float(i) / float(rings);
    // With Radius 10, an enabled TopRadius of 4 and 3 rings, the radii are 10, 8, 6 and 4.
    const float r = TopRadius.isEnabled ? radius + (TopRadius.Get() - radius) * f : radius;
    for (int c = 0; c < 4; ++c) {
      const float bottom = BottomColor.color[c];
      color[c] = TopColor.isEnabled ? bottom + (TopColor.color[c] - bottom) * f : bottom;
    }
    // Applied after the blend between the two colours, which fills all four components afresh for
    // each ring, so the intensity does not build up from one ring to the next.
    color[3] *= intensity;
    for (int j = 0; j < segments; ++j) {
      // Integer division gives whole degrees for the tables: 10 segments use 0, 36, 72 and so on,
      // and 7 segments use 0, 51, 102, 154. As j stays below segments, the index stays below 360.
      // Above 360 segments some neighbours share a degree.
      const int a = j * 360 / segments;
      ring[j] = {r * gSinTable[a], height * f, r * gCosTable[a],
                 UTexRepeat.Get() * float(j) / float(segments), VTexRepeat.Get() * f};
    }
    // Copying the first vertex closes the tube without a crack. Its u must then be raised to the
    // full repeat, or the last segment would run the texture backwards to 0.
    ring[segments] = ring[0];
    ring[segments].u = UTexRepeat.Get();
    // The batch gathers the box from every vertex sent, drawn or not.
    if (i > 0) SendStrip(batch, rings2[(i - 1) & 1], ring, segments, colors[(i - 1) & 1], color);
  }
  batch.End(worldBox);
  if (draw) TestPlayer(world);
}

// The cheap conditions come first, so the player is looked up only while an event can still be
// sent.
void CEfx3dCylinder::TestPlayer(const Matrix& world) {
  if (!TestCollision.flag || fired || eventCode == gEventNone) return;
  Vector player;
  if (!GetEfx3dPlayerPosition(player)) return;
  // The cylinder's axis, where its local origin lies in the world; height is not tested.
  const Vector& axis = world[3];
  const float dx = player.x - axis.x, dz = player.z - axis.z;
  const float radius = Radius.Get();
  // Squared distances avoid a square root, and the comparison is strict: with Radius 10, offsets
  // of 6 and 7 give 85 and count as inside, while 6 and 8 give 100 and do not. The event is sent
  // only inside, and fired is set only if sending succeeded, so a failed attempt is repeated on
  // the next drawn frame.
  if (radius * radius > dx * dx + dz * dz && SendEfx3dCollisionEvent(*this, eventCode))
    fired = true;
}

// Sphere

namespace {
// Index order, shared with the list in GetParameter below.
const char* const kSphereNames[] = {
    "BlendFunc",  "Color",    "Latitude", "Longitude",       "Sphere radius",
    "Cull face",  "Position", "Rotation", "Texture",         "uTexRepeat",
    "vTexRepeat", "yTopCut",  "Scale",    "Alpha Intensity", "Additive color"};
}  // namespace

// The default 18 rings and 36 segments give steps of 10 degrees both ways, and YTopCut 1 keeps the
// whole sphere.
CEfx3dSphere::CEfx3dSphere() {
  Color.SetConstant(1, 1, 1, 0.5f);
  SetEfx3dDefault(Latitude, 18);
  SetEfx3dDefault(Longitude, 36);
  SetEfx3dDefault(SphereRadius, 10);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  SetEfx3dDefault(YTopCut, 1);
  SetEfx3dDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
}

const char* CEfx3dSphere::GetParameterName(int index) const {
  return PickEfx3dName(index, kSphereNames);
}

CEfx3dParameter* CEfx3dSphere::GetParameter(int index) {
  return PickEfx3dParameter(
      index,
      {&BlendFunc, &Color, &Latitude, &Longitude, &SphereRadius, &CullFace, &Position, &Rotation,
       &Texture, &UTexRepeat, &VTexRepeat, &YTopCut, &Scale, &AlphaIntensity, &AdditiveColor});
}

void CEfx3dSphere::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"blen", &BlendFunc},
                      {"colr", &Color},
                      {"lati", &Latitude},
                      {"long", &Longitude},
                      {"shpR", &SphereRadius},
                      {"culF", &CullFace},
                      {"text", &Texture},
                      {"uTeR", &UTexRepeat},
                      {"vTeR", &VTexRepeat},
                      {"yToC", &YTopCut},
                      {"alIn", &AlphaIntensity},
                      {"effE", nullptr},
                      {"posi", &Position},
                      {"rota", &Rotation},
                      {"scal", &Scale},
                      {"addC", &AdditiveColor}});
}

void CEfx3dSphere::Draw(const Matrix& parent, bool draw) {
  // Values above 1 count as the whole sphere.
  const float cut = std::min(YTopCut.Get(), 1.0f);
  const int rings = ClampCount(Latitude.value, kEfx3dRingCount);
  const int segments = ClampCount(Longitude.value, kEfx3dRingCount);
  // NaN fails the first test as well: nothing is drawn and the box is kept.
  if (!(cut > 0) || rings < 1 || segments < 1) return;
  const float intensity = AlphaIntensity.Get();
  if (IsEfx3dInvisible(BlendFunc.value, Color.color[3] * intensity)) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  sEfx3dDrawState state =
      MakeEfx3dConstantState(Color, intensity, BlendFunc.value, Texture.glName, AdditiveColor);
  // CullFace has the opposite sense of the draw state's flag: when it is set, the sphere is drawn
  // one-sided.
  state.twoSided = !CullFace.flag;
  CEfx3dDrawBatch batch(world, draw, state);

  const float radius = SphereRadius.Get();
  // The rings are spread over the part that is kept, not dropped from a full sphere: a cut of 0.5
  // with 18 rings gives 5 degrees a ring and ends at 90, the equator.
  const float step = cut * 180 / float(rings);
  sRingVertex ringsBuffer[2][kEfx3dRingCount + 1];
  float b = 0;
  for (int i = 0; i <= rings; ++i) {
    sRingVertex* ring = ringsBuffer[i & 1];
    // b is the angle up from the bottom pole. At 0 the angle t is 180 degrees, giving y = -radius
    // and a ring of no width; at 90 it is 270, giving y = 0 and ringRadius = -radius. The sign is
    // negative between the poles and puts each vertex on the opposite side of the axis, so it
    // affects the winding as well as the position.
    const float t = (b + 180) * kRadians;
    const float ringRadius = radius * std::sin(t);
    const float y = radius * std::cos(t);
    for (int j = 0; j <= segments; ++j) {
      // The closing vertex reuses angle 0 instead of computing 360 degrees, so it matches the
      // first one exactly while its u still reaches the full repeat.
      const float p = j == segments ? 0 : float(j) * 360 / float(segments) * kRadians;
      ring[j] = {std::sin(-p) * ringRadius, y, std::cos(-p) * ringRadius,
                 UTexRepeat.Get() * float(j) / float(segments),
                 VTexRepeat.Get() * float(i) / float(rings)};
    }
    if (i > 0) SendStrip(batch, ringsBuffer[(i - 1) & 1], ring, segments);
    // Rounding in the repeated addition could carry b past the top pole; the limit holds it at
    // 180.
    b = std::min(b + step, 180.0f);
  }
  batch.End(worldBox);
}

// Flat torus

namespace {
// Index order, shared with the list in GetParameter below.
const char* const kFlatTorusNames[] = {
    "Inner radius", "Outer radius", "Num of segments", "BlendFunc",     "Color",
    "Position",     "Rotation",     "Scale",           "Texture",       "uTexRepeat",
    "vTexRepeat",   "Alpha test",   "Alpha Intensity", "Additive color"};
}  // namespace

CEfx3dFlatTorus::CEfx3dFlatTorus() {
  SetEfx3dDefault(InnerRadius, 2);
  SetEfx3dDefault(OuterRadius, 20);
  SetEfx3dDefault(Segments, 10);
  Color.SetConstant(1, 1, 1, 0.5f);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  SetEfx3dDefault(AlphaTest, 1);
  SetEfx3dDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
}

const char* CEfx3dFlatTorus::GetParameterName(int index) const {
  return PickEfx3dName(index, kFlatTorusNames);
}

CEfx3dParameter* CEfx3dFlatTorus::GetParameter(int index) {
  return PickEfx3dParameter(index, {&InnerRadius, &OuterRadius, &Segments, &BlendFunc, &Color,
                                    &Position, &Rotation, &Scale, &Texture, &UTexRepeat,
                                    &VTexRepeat, &AlphaTest, &AlphaIntensity, &AdditiveColor});
}

void CEfx3dFlatTorus::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"blen", &BlendFunc},
                      {"colr", &Color},
                      {"text", &Texture},
                      {"uTeR", &UTexRepeat},
                      {"vTeR", &VTexRepeat},
                      {"alTe", &AlphaTest},
                      {"segm", &Segments},
                      {"innR", &InnerRadius},
                      {"outR", &OuterRadius},
                      {"alIn", &AlphaIntensity},
                      {"effE", nullptr},
                      {"posi", &Position},
                      {"rota", &Rotation},
                      {"scal", &Scale},
                      {"addC", &AdditiveColor}});
}

// A single strip zigzags between the inner and outer circles, so no ring buffers are needed. The
// visibility test comes first and leaves worldBox unchanged when it returns.
void CEfx3dFlatTorus::Draw(const Matrix& parent, bool draw) {
  const float intensity = AlphaIntensity.Get();
  if (IsEfx3dInvisible(BlendFunc.value, Color.color[3] * intensity)) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  sEfx3dDrawState state =
      MakeEfx3dConstantState(Color, intensity, BlendFunc.value, Texture.glName, AdditiveColor);
  state.twoSided = true;
  state.alphaTest = AlphaTest.flag != 0;
  state.alphaReference = kEfx3dAlphaReference;
  CEfx3dDrawBatch batch(world, draw, state);
  const int n = ClampCount(Segments.value, kEfx3dFlatTorusSegments);
  // A count below 1 sends no strip and avoids the division by n; the batch is still ended below.
  if (n > 0) {
    const float inner = InnerRadius.Get(), outer = OuterRadius.Get();
    const float u = UTexRepeat.Get(), v = VTexRepeat.Get();
    batch.BeginElement(PRIMITIVE_TRIANGLE_STRIP);
    for (int k = 0; k <= n; ++k) {
      // k runs to n inclusive to close the ring. The default 10 segments step by 36 degrees, and
      // the cap of 32499 gives 32500 pairs, or 65000 vertices.
      const float a = 2 * 3.14159265358979f * float(k) / float(n);
      const float s = std::sin(a), c = std::cos(a);
      // The texture's v is 0 along the inner edge and the full repeat along the outer edge, while
      // u runs round the ring.
      batch.Vertex(inner * s, 0, inner * c, float(k) * u / float(n), 0);
      batch.Vertex(outer * s, 0, outer * c, float(k) * u / float(n), v);
    }
    batch.EndElement();
  }
  batch.End(worldBox);
}

// Torus

namespace {
// Index order, shared with the list in GetParameter below.
const char* const kTorusNames[] = {"Inner radius", "Outer radius", "Longitude",       "Latitude",
                                   "Texture",      "uTexRepeat",   "vTexRepeat",      "Color",
                                   "Blend func",   "Alpha test",   "Alpha Intensity", "Position",
                                   "Rotation",     "Scale",        "Additive color"};
}  // namespace

CEfx3dTorus::CEfx3dTorus() {
  SetEfx3dDefault(InnerRadius, 5);
  SetEfx3dDefault(OuterRadius, 20);
  SetEfx3dDefault(Longitude, 8);
  SetEfx3dDefault(Latitude, 4);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  Color.SetConstant(1, 1, 1, 0.5f);
  SetEfx3dDefault(AlphaTest, 1);
  SetEfx3dDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
}

const char* CEfx3dTorus::GetParameterName(int index) const {
  return PickEfx3dName(index, kTorusNames);
}

CEfx3dParameter* CEfx3dTorus::GetParameter(int index) {
  return PickEfx3dParameter(index, {&InnerRadius, &OuterRadius, &Longitude, &Latitude, &Texture,
                                    &UTexRepeat, &VTexRepeat, &Color, &BlendFunc, &AlphaTest,
                                    &AlphaIntensity, &Position, &Rotation, &Scale, &AdditiveColor});
}

void CEfx3dTorus::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"innR", &InnerRadius},
                      {"outR", &OuterRadius},
                      {"long", &Longitude},
                      {"lati", &Latitude},
                      {"text", &Texture},
                      {"uTeR", &UTexRepeat},
                      {"vTeR", &VTexRepeat},
                      {"colr", &Color},
                      {"effE", nullptr},
                      {"blen", &BlendFunc},
                      {"alTe", &AlphaTest},
                      {"alIn", &AlphaIntensity},
                      {"posi", &Position},
                      {"rota", &Rotation},
                      {"scal", &Scale},
                      {"addC", &AdditiveColor}});
}

void CEfx3dTorus::Draw(const Matrix& parent, bool draw) {
  // Longitude counts the steps round the large circle and Latitude the steps round the tube. Both
  // are capped, although only Latitude sizes the ring buffers.
  const int rings = ClampCount(Longitude.value, kEfx3dRingCount);
  const int segments = ClampCount(Latitude.value, kEfx3dRingCount);
  if (rings < 1 || segments < 1) return;
  const float intensity = AlphaIntensity.Get();
  if (IsEfx3dInvisible(BlendFunc.value, Color.color[3] * intensity)) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  sEfx3dDrawState state =
      MakeEfx3dConstantState(Color, intensity, BlendFunc.value, Texture.glName, AdditiveColor);
  // Unlike the other three shapes, the torus gives no twoSided value and turns the sidedness
  // setting off.
  state.setSidedness = false;
  state.alphaTest = AlphaTest.flag != 0;
  state.alphaReference = kEfx3dAlphaReference;
  CEfx3dDrawBatch batch(world, draw, state);

  const float inner = InnerRadius.Get(), outer = OuterRadius.Get();
  sRingVertex ringsBuffer[2][kEfx3dRingCount + 1];
  for (int i = 0; i <= rings; ++i) {
    sRingVertex* ring = ringsBuffer[i & 1];
    const float t = float(i) / float(rings) * 360 * kRadians;
    for (int j = 0; j <= segments; ++j) {
      const float p = float(j) / float(segments) * 360 * kRadians;
      // Distance of the vertex from the vertical axis. With the defaults 5 and 20 and 4 segments
      // it is 20, 25, 20 and 15 while y is 5, 0, -5 and 0, so the body reaches from 15 to 25.
      // OuterRadius is the centre line of the tube, not its outer edge.
      const float d = std::sin(p) * inner + outer;
      ring[j] = {d * std::cos(t), std::cos(p) * inner, d * std::sin(t),
                 UTexRepeat.Get() * float(j) / float(segments),
                 VTexRepeat.Get() * float(i) / float(rings)};
    }
    if (i > 0) SendStrip(batch, ringsBuffer[(i - 1) & 1], ring, segments);
  }
  batch.End(worldBox);
}
