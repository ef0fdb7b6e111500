/*
 * Draws two flat quads through the draw batch: a textured rectangle and a plasma whose texture is
 * computed as it is drawn. Draw takes the evaluated parameters, builds the world matrix and a draw
 * state, and sends one quad in the local xy plane. The rectangle also runs with drawing off to get
 * its world box, and in the drawing pass it tests whether the player's last move crossed it,
 * sending a collision event if so. The plasma sets its box from a fixed cube and refreshes its
 * texture in either pass.
 */
#include "visuals/Efx3dQuadPrimitives.h"

#include "core/ChunkFile.h"
#include "core/GeometryRoutines.h"
#include "mesh/animation/EventNames.h"
#include "visuals/Efx3dDrawBatch.h"
#include "world/manager/EffectElement.h"
#include "visuals/Efx3dShapePrimitives.h"

namespace {

// Camera-facing turns every axis.
constexpr int kFaceCameraAxes = 7;

// The quad of half-size h: its corners clockwise from the top left, with their texture
// coordinates.
void SendQuad(CEfx3dDrawBatch& batch, float h, float u, float v) {
  // Texture coordinates run from 0 at the left and top edges to u and v at the right and bottom,
  // so u = 2 spans the texture's width twice across the quad.
  batch.BeginElement(PRIMITIVE_QUADS);
  batch.Vertex(-h, h, 0, 0, 0);
  batch.Vertex(h, h, 0, u, 0);
  batch.Vertex(h, -h, 0, u, v);
  batch.Vertex(-h, -h, 0, 0, v);
  batch.EndElement();
}


// Takes a point of the quad's local plane (z = 0) to the world; w = 1 lets the translation apply.
void Corner(const Matrix& world, float x, float y, float* out) {
  const Vector p = world * Vector(x, y, 0, 1);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

}  // namespace

// Rectangle

namespace {
// The order must match the list in GetParameter, since both are picked by the same index: 6 is
// "Texture" and &Texture.
const char* const kRectangleNames[] = {
    "Face To Camera", "BlendFunc",  "Color",      "Position",          "Rotation",
    "Scale",          "Texture",    "uTexRepeat", "vTexRepeat",        "Alpha test",
    "Alpha Intensity", "Additive color", "Size scale", "Zbuffer write", "Two sided",
    "Test PC collision", "Event for PC collision"};
}  // namespace

CEfx3dRectangle::CEfx3dRectangle() {
  Color.SetConstant(1, 1, 1, 0.5f);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  SetEfx3dDefault(AlphaTest, 1);
  SetEfx3dDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
  SetEfx3dDefault(SizeScale, 1);
  SetEfx3dDefault(ZBufferWrite, 1);
  SetEfx3dDefault(TwoSided, 1);
  eventCode = GetEventCode("");
}

const char* CEfx3dRectangle::GetParameterName(int index) const {
  return PickEfx3dName(index, kRectangleNames);
}

CEfx3dParameter* CEfx3dRectangle::GetParameter(int index) {
  return PickEfx3dParameter(
      index, {&FaceToCamera, &BlendFunc, &Color, &Position, &Rotation, &Scale, &Texture,
              &UTexRepeat, &VTexRepeat, &AlphaTest, &AlphaIntensity, &AdditiveColor, &SizeScale,
              &ZBufferWrite, &TwoSided, &TestCollision, &CollisionEvent});
}

void CEfx3dRectangle::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"blen", &BlendFunc}, {"colr", &Color}, {"text", &Texture},
                      {"uTeR", &UTexRepeat}, {"vTeR", &VTexRepeat}, {"alTe", &AlphaTest},
                      {"alIn", &AlphaIntensity}, {"faTC", &FaceToCamera}, {"effE", nullptr},
                      {"posi", &Position}, {"rota", &Rotation}, {"scal", &Scale},
                      {"addC", &AdditiveColor}, {"scSI", &SizeScale}, {"wtDB", &ZBufferWrite},
                      {"2Sid", &TwoSided}, {"cfpc", &TestCollision}, {"cfpn", &CollisionEvent}});
  // The name is resolved once on reading, so the crossing test can compare a ready code each
  // frame.
  if (file.GetMode() == CChunkFile::MODE_READ)
    eventCode = ResolveEfx3dCollisionEvent(CollisionEvent);
}

void CEfx3dRectangle::CopyFrom(const CEfx3dPrimitive& other) {
  CEfx3dPrimitive::CopyFrom(other);
  // The base copies parameters only. The event code is resolved on reading, which a copy does not
  // go through, so it has to be carried over here; another kind as the source leaves both fields
  // unchanged.
  if (const auto* same = dynamic_cast<const CEfx3dRectangle*>(&other)) {
    eventCode = same->eventCode;
    for (int i = 0; i < 3; ++i) previousPlayer[i] = same->previousPlayer[i];
  }
}

void CEfx3dRectangle::Draw(const Matrix& parent, bool draw) {
  const float intensity = AlphaIntensity.Get();
  // The color's alpha times the intensity decides, 0.5 with the defaults. Returning here also
  // skips the world box, which keeps its earlier value, and the crossing test.
  if (IsEfx3dInvisible(BlendFunc.value, Color.color[3] * intensity)) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  const float size = SizeScale.Get();
  sEfx3dDrawState state = MakeEfx3dConstantState(Color, intensity, BlendFunc.value,
                                                Texture.glName, AdditiveColor);
  state.depthWrite = ZBufferWrite.flag != 0;
  state.twoSided = TwoSided.flag != 0;
  state.alphaTest = AlphaTest.flag != 0;
  state.alphaReference = kEfx3dAlphaReference;
  if (FaceToCamera.flag) state.billboardAxes = kFaceCameraAxes;
  CEfx3dDrawBatch batch(world, draw, state);
  // Half-size 10 at scale 1 makes a quad 20 units wide. TestCrossing repeats this factor, so the
  // two must change together.
  SendQuad(batch, 10 * size, UTexRepeat.Get(), VTexRepeat.Get());
  batch.End(worldBox);
  // Tested in the drawing pass only, so a bounds pass does not use up the player's move.
  if (draw) TestCrossing(world, size);
}

void CEfx3dRectangle::TestCrossing(const Matrix& world, float size) {
  if (!TestCollision.flag || eventCode == gEventNone) return;
  if (!owner || !owner->owner) return;
  Vector player;
  if (!GetEfx3dPlayerPosition(player)) return;
  const float current[3] = {player.x, player.y, player.z};
  float previous[3] = {previousPlayer[0], previousPlayer[1], previousPlayer[2]};
  // All zeros mean that no position has been stored yet. Starting from the current one gives a
  // zero move, so the first test cannot report a crossing.
  if (previous[0] == 0 && previous[1] == 0 && previous[2] == 0)
    for (int i = 0; i < 3; ++i) previous[i] = current[i];
  // Stored before the zero-move return, so that the first position is kept as the start of the
  // next move.
  for (int i = 0; i < 3; ++i) previousPlayer[i] = current[i];
  const float move[3] = {current[0] - previous[0], current[1] - previous[1],
                         current[2] - previous[2]};
  if (move[0] == 0 && move[1] == 0 && move[2] == 0) return;
  const float h = 10 * size;
  float corners[4][3];
  Corner(world, h, h, corners[0]);
  Corner(world, -h, h, corners[1]);
  Corner(world, h, -h, corners[2]);
  Corner(world, -h, -h, corners[3]);
  const float first[9] = {corners[0][0], corners[0][1], corners[0][2], corners[1][0],
                          corners[1][1], corners[1][2], corners[2][0], corners[2][1],
                          corners[2][2]};
  // Shares corners 1 and 2 with the first triangle, the quad's diagonal, so together they cover
  // the whole quad.
  const float second[9] = {corners[1][0], corners[1][1], corners[1][2], corners[2][0],
                           corners[2][1], corners[2][2], corners[3][0], corners[3][1],
                           corners[3][2]};
  float distance = 0, hit[3];
  // A hit counts within the move: from the previous position up to the current one.
  const auto within = [&](const float* triangle) {
    return RayTriangleIntersect(triangle, previous, move, distance, hit) && distance >= 0 &&
           distance <= 1;
  };
  // The second triangle is tried only if the first misses, so a move through the shared diagonal
  // sends one event, not two.
  if (within(first) || within(second)) SendEfx3dCollisionEvent(*this, eventCode);
}

// Plasma

namespace {
const char* const kPlasmaNames[] = {
    "Face To Camera", "BlendFunc",    "Color",        "Position",     "Rotation",
    "Scale",          "uTexRepeat",   "vTexRepeat",   "Alpha test",   "Alpha Intensity",
    "Additive color", "x-prim-freq",  "y-prim-freq",  "x-prim-freq2", "y-prim-freq2",
    "x-prim-freq3",   "y-prim-freq3", "x-prim-freq4", "y-prim-freq4", "x-prim-add1",
    "y-prim-add2",    "x-prim-add3",  "y-prim-add4",  "x-prim-add5",  "y-prim-add6",
    "x-prim-add7",    "y-prim-add8",  "color-shift",  "color-scale"};
// The count of parameters before the wave settings; the index arithmetic in GetParameter starts
// from it, so a name added ahead of "x-prim-freq" must raise it.
constexpr int kPlasmaOwnParameters = 11;
}  // namespace

// Every plasma creates a texture of its own, so its phases and pixels are independent of other
// plasmas.
CEfx3dPlasma::CEfx3dPlasma() : texture(new CEfx3dPlasmaTexture) {
  Color.SetConstant(1, 1, 1, 0.5f);
  SetEfx3dDefault(UTexRepeat, 1);
  SetEfx3dDefault(VTexRepeat, 1);
  SetEfx3dDefault(AlphaTest, 1);
  SetEfx3dDefault(AlphaIntensity, 1);
  for (int i = 0; i < 4; ++i) {
    SetEfx3dDefault(ColumnFrequency[i], 1);
    SetEfx3dDefault(RowFrequency[i], 1);
  }
  SetEfx3dDefault(ColorScale, 0.25f);
}

const char* CEfx3dPlasma::GetParameterName(int index) const {
  return PickEfx3dName(index, kPlasmaNames);
}

CEfx3dParameter* CEfx3dPlasma::GetParameter(int index) {
  if (index >= kPlasmaOwnParameters && index < kPlasmaOwnParameters + 8) {
    // The frequencies go column, row, column, row.
    const int k = index - kPlasmaOwnParameters;
    // Index 11 gives k = 0, the first column frequency; index 14 gives k = 3, the second row
    // frequency.
    return k % 2 == 0 ? &ColumnFrequency[k / 2] : &RowFrequency[k / 2];
  }
  // Indices 19 to 26 are the eight speeds; 27 and 28 below are the shift and the scale.
  if (index >= kPlasmaOwnParameters + 8 && index < kPlasmaOwnParameters + 16)
    return &Speed[index - kPlasmaOwnParameters - 8];
  if (index == kPlasmaOwnParameters + 16) return &ColorShift;
  if (index == kPlasmaOwnParameters + 17) return &ColorScale;
  return PickEfx3dParameter(index, {&FaceToCamera, &BlendFunc, &Color, &Position, &Rotation,
                                    &Scale, &UTexRepeat, &VTexRepeat, &AlphaTest,
                                    &AlphaIntensity, &AdditiveColor});
}

void CEfx3dPlasma::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"blen", &BlendFunc}, {"colr", &Color}, {"uTeR", &UTexRepeat},
                      {"vTeR", &VTexRepeat}, {"alTe", &AlphaTest}, {"alIn", &AlphaIntensity},
                      {"faTC", &FaceToCamera}, {"effE", nullptr}, {"posi", &Position},
                      {"rota", &Rotation}, {"scal", &Scale}, {"addC", &AdditiveColor},
                      {"xPf1", &ColumnFrequency[0]}, {"yPf1", &RowFrequency[0]},
                      {"xPf2", &ColumnFrequency[1]}, {"yPf2", &RowFrequency[1]},
                      {"xPf3", &ColumnFrequency[2]}, {"yPf3", &RowFrequency[2]},
                      {"xPf4", &ColumnFrequency[3]}, {"yPf4", &RowFrequency[3]},
                      {"add1", &Speed[0]}, {"add2", &Speed[1]}, {"add3", &Speed[2]},
                      {"add4", &Speed[3]}, {"add5", &Speed[4]}, {"add6", &Speed[5]},
                      {"add7", &Speed[6]}, {"add8", &Speed[7]}, {"colS", &ColorScale},
                      {"coSi", &ColorShift}});
}

void CEfx3dPlasma::Draw(const Matrix& parent, bool draw) {
  Matrix world;
  GetWorldMatrix(parent, world);
  CBoundingBox cube;
  cube.Set(CVector3(-10, -10, -10), CVector3(10, 10, 10));
  // Expand grows the box, so it has to be emptied first. The cube gives the box depth that the
  // flat quad lacks.
  worldBox.Reset();
  worldBox.Expand(cube, world);

  for (int i = 0; i < 4; ++i) {
    texture->columnFrequency[i] = ColumnFrequency[i].Get();
    texture->rowFrequency[i] = RowFrequency[i].Get();
  }
  // The speeds must be in place before Update, which derives the next phases from them: 90 at 2
  // seconds gives a phase of 180 degrees.
  for (int k = 0; k < 8; ++k) texture->speed[k] = Speed[k].Get();
  // Scales the wave sum, which lies in 0 to 16. With the default scale 0.25 and shift 0, a sum of
  // 2 gives 127 and a sum of 4 or more gives 255.
  texture->colorScale = ColorScale.Get();
  texture->colorShift = ColorShift.Get();
  // Runs before the draw check, so a bounds pass recomputes and uploads the pixels as well and
  // moves the phases to the current local time.
  texture->Update(localTime);
  if (!draw) return;

  sEfx3dDrawState state = MakeEfx3dConstantState(Color, AlphaIntensity.Get(), BlendFunc.value,
                                                texture->GetGLName(), AdditiveColor);
  state.twoSided = true;
  state.alphaTest = AlphaTest.flag != 0;
  if (FaceToCamera.flag) state.billboardAxes = kFaceCameraAxes;
  CEfx3dDrawBatch batch(world, true, state);
  SendQuad(batch, 10, UTexRepeat.Get(), VTexRepeat.Get());
  // Takes the box the batch reports, so that worldBox keeps the one made from the cube.
  CBoundingBox quadBox;
  batch.End(quadBox);
}
