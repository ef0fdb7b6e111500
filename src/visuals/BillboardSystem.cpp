/*
 * Draws one textured quad and runs its colour and texture animation. Refresh loads the texture
 * that both ways of drawing need, Restart sets the time base, and Update works out the colour and
 * drift from it. Draw paints at once with those values, while BuildMesh prepares a quad that
 * DrawMesh queues later. The prepared quad shares only the current colour with Update, because its
 * drift, rotation and frames come from transforms placed in its stage.
 */
#include "visuals/BillboardSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "properties/DescribedClassRow.h"
#include "properties/SceneMainFeel.h"
#include "properties/ValueNames.h"
#include "render/GLProjection.h"
#include "render/IndexList.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/ShaderLibrary.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "render/TextureTransform.h"
#include "render/VertexData.h"

namespace {

// The order follows the FACE_ values, and the null entry ends the list.
const char* const kFaceCameraNames[] = {"None", "Rotate XYZ", "Rotate Y", "Rotate X", "Rotate Z",
                                        nullptr};

// The render queue's billboard modes of the facings (bit 1 x, 2 y, 4 z), "None" first.
constexpr int32_t kBillboardModes[] = {0, 7, 5, 6, 3};

double Seconds(int64_t ticks) { return double(ticks) / CGlobalTimer::GetFrequency(); }

int64_t Ticks(double seconds) { return int64_t(seconds * CGlobalTimer::GetFrequency()); }

// Weight a goes to the first colour and 1 - a to the second, alpha included: 0.25 gives a quarter
// of the first and three quarters of the second.
Vector Mix(float a, const Vector& colour, const Vector& secondary) {
  return Vector(a * colour.x + (1 - a) * secondary.x, a * colour.y + (1 - a) * secondary.y,
                a * colour.z + (1 - a) * secondary.z, a * colour.w + (1 - a) * secondary.w);
}

// Without a manager the name is 0, which OpenGL never gives to a generated texture.
GLuint GLNameOf(int slot) { return gTextureManager ? gTextureManager->GetGLName(slot) : 0u; }

}  // namespace

void DescribeBillboardSystem(CSchemaBuilder<CBillboardSystem>& fields) {
  using B = CBillboardSystem;
  fields.CheckChoiceRanges();
  fields.Section("Billboard_properties");
  fields.String<&B::Texture_file>("Texture_file");
  fields.Int<&B::s_billboardsystem_blk1_begin>("s_billboardsystem_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Enum<&B::Face_camera>("Face_camera", kFaceCameraNames);
  fields.Bool<&B::Two_sided>("Two_sided");
  fields.Bool<&B::Rnd_pos_around_camera>("Rnd_pos_around_camera");
  fields.Vector4<&B::Color>("Color");
  fields.Float<&B::Tiles>("Tiles");
  fields.Float<&B::Size>("Size");
  fields.Float<&B::Aspect>("Aspect");
  fields.Float<&B::Offset>("Offset");
  fields.Bool<&B::Alpha_test>("Alpha_test");
  fields.Bool<&B::Fogged>("Fogged");
  fields.Bool<&B::Clamp_texture>("Clamp_texture");
  fields.Enum<&B::Blend_function>("Blend_function", kBlendFunctionNames);
  fields.Float<&B::Texture_center_U>("Texture_center_U");
  fields.Float<&B::Texture_center_V>("Texture_center_V");
  fields.Section("Animation_properties");
  fields.Enum<&B::Flare_animation_mode>("Flare_animation_mode", kAnimationModeNames);
  fields.Float<&B::Flare_animation_square_fill>("Flare_animation_square_fill");
  fields.Float<&B::Flare_animation_cycle_time>("Flare_animation_cycle_time");
  fields.Float<&B::Delay_time_after_cycle>("Delay_time_after_cycle");
  fields.Float<&B::Delay_time_after_cycle_rnd>("Delay_time_after_cycle_rnd");
  fields.Float<&B::Flare_animation_time_offset>("Flare_animation_time_offset");
  fields.Vector4<&B::Flare_secondary_color>("Flare_secondary_color");
  fields.Float<&B::Texture_U_drift>("Texture_U_drift");
  fields.Float<&B::Texture_V_drift>("Texture_V_drift");
  fields.Float<&B::Texture_rotation>("Texture_rotation");
  fields.Int<&B::Texture_U_repeat>("Texture_U_repeat");
  fields.Int<&B::Texture_V_repeat>("Texture_V_repeat");
  fields.Float<&B::Texture_animation_cycles>("Texture_animation_cycles");
}

CBillboardSystem::CBillboardSystem() = default;

CBillboardSystem::~CBillboardSystem() {
  ReleaseTexture();
  Clear();
}

void CBillboardSystem::ReleaseTexture() {
  ReleaseTextureId(textureSlot);
  // With the slot back at 0 the same reference is not released twice, and Draw returns early.
  textureSlot = 0;
}

void CBillboardSystem::Refresh() {
  currentColor = Color;
  // The old slot is given up before the new one is sought, so each early return below leaves the
  // system with slot 0.
  ReleaseTexture();
  if (Texture_file.empty() || !gTextureManager) return;
  const int slot = gTextureManager->Register(Texture_file.c_str(), 0);
  if (slot <= 0 || slot >= int(gTextureManager->Slots.size())) return;
  if (Clamp_texture) gTextureManager->Slots[size_t(slot)].Clamp = 1;
  const int loaded = gTextureManager->Load(slot, 0);
  // Load may answer with another slot than the registered one, so its answer is checked again, and
  // that is the slot kept and later released.
  if (loaded <= 0 || loaded >= int(gTextureManager->Slots.size())) return;
  gTextureManager->Slots[size_t(loaded)].Bind();
  textureSlot = loaded;
  // A quad built before keeps its shape and takes the new texture.
  if (renderItem && renderItem->stages) renderItem->stages->texture0 = GLNameOf(textureSlot);
}

void CBillboardSystem::Restart(int64_t now) {
  const int64_t offset = int64_t(double(Flare_animation_time_offset) * CGlobalTimer::GetFrequency());
  // Moving the start back puts the animation ahead: with an offset of 2 seconds the first Update
  // already sees 2 seconds run. A negative offset puts the start in the future, and the colour
  // waits until then.
  startTime = lastChangeTime = cycleStart = now - offset;
}

void CBillboardSystem::Update(int64_t now) {
  // The drifts come from the whole running time instead of adding up steps, so they do not depend
  // on the frame rate and gather no rounding error.
  const double running = Seconds(now - startTime);
  if (Texture_U_drift != 0) currentU = float(running * Texture_U_drift);
  if (Texture_V_drift != 0) currentV = float(running * Texture_V_drift);
  if (Texture_rotation != 0) currentRotation = float(running * Texture_rotation);
  // During the delay after a cycle cycleStart lies ahead of now, and the last colour holds until
  // it is reached.
  if (now < cycleStart) return;
  const double cycle = Flare_animation_cycle_time;
  const double inCycle = Seconds(now - cycleStart);
  switch (Flare_animation_mode) {
    case ANIMATION_NONE:
      currentColor = Color;
      break;
    case ANIMATION_SINE:
      // A cycle of no length has no phase: the colour shows as it is.
      if (cycle > 0) {
        // The weight of Color rises from 0 at the start of the cycle to 1 in the middle and falls
        // back. In a cycle of 4 seconds it is 0 at 0 s, 0.5 at 1 s and 1 at 2 s, so the secondary
        // colour shows at both ends.
        const double a = 0.5 - 0.5 * std::cos(2 * M_PI * inCycle / cycle);
        currentColor = Mix(float(a), Color, Flare_secondary_color);
      } else {
        currentColor = Color;
      }
      lastChangeTime = now;
      break;
    case ANIMATION_RANDOM:
      // The mix is drawn anew once a cycle time has passed since the last change, and holds in
      // between.
      if (Seconds(now - lastChangeTime) >= cycle) {
        currentColor = Mix(RandomFloat(RANDOM_VISUAL), Color, Flare_secondary_color);
        lastChangeTime = now;
      }
      break;
    case ANIMATION_SQUARE:
      if (cycle > 0) {
        // The phase p runs from 0 to just below 1. With a cycle of 2 seconds and a fill of 0.25,
        // Color shows for the first 0.5 s and the secondary colour for the other 1.5 s. The
        // remainder also covers a frame that lands just past the end: 2.1 s gives 0.05.
        const double p = std::fmod(inCycle, cycle) / cycle;
        currentColor = p < Flare_animation_square_fill ? Color : Flare_secondary_color;
      } else {
        currentColor = Color;
      }
      break;
    default:  // "Parent": the owner brings the colour
      break;
  }
  if (inCycle > cycle) {
    const double r = RandomFloat(RANDOM_VISUAL);
    // The start moves on from its old value and not from now, so a late frame does not shift the
    // rhythm. With a cycle of 1, a delay of 0.5 and a random part of 0.2, the next cycle begins
    // 1.3 to 1.7 seconds after this one for r from 0 to 1.
    cycleStart += Ticks(cycle + Delay_time_after_cycle + (2 * r - 1) * Delay_time_after_cycle_rnd);
  }
}

bool CBillboardSystem::HasFrameAnimation() const {
  // Draw and BuildMesh divide by both repeats once this holds, so neither may be below 1.
  return Texture_animation_cycles != 0 && Texture_U_repeat >= 1 && Texture_V_repeat >= 1;
}

int64_t CBillboardSystem::FrameAt(double seconds) const {
  const int64_t frames = int64_t(Texture_U_repeat) * int64_t(Texture_V_repeat);
  if (frames < 1) return 0;
  // A rate of 10 at 1.27 seconds gives 12 whole frames played, which on a sheet of 8 is frame 4.
  const double played = std::trunc(double(Texture_animation_cycles) * seconds);
  if (!std::isfinite(played)) return 0;
  // The remainder is taken before the conversion, because the count of frames played may be too
  // large for an integer while the remainder is below the number of frames.
  int64_t frame = int64_t(std::fmod(played, double(frames)));
  // The remainder keeps the sign of a negative rate or time: -3 on a sheet of 8 becomes frame 5,
  // so the sheet plays backwards.
  if (frame < 0) frame += frames;
  return frame;
}

void CBillboardSystem::Draw() {
  if (textureSlot <= 0) return;
  const GLuint texture = GLNameOf(textureSlot);
  const bool frames = HasFrameAnimation();
  if (frames) {
    // Column and row of the frame, counted from the top-left cell; the texture's rows run up.
    const int64_t f = FrameAt(Seconds(gGlobalTimer.GetTime().Value));
    // On a sheet of 4 columns and 2 rows, frame 5 is column 1, row 1 and starts at (0.25, 0),
    // while frame 0 starts at (0, 0.5).
    const double columns = Texture_U_repeat, rows = Texture_V_repeat;
    const double column = double(f % Texture_U_repeat), row = double(f / Texture_U_repeat);
    GLMatrixMode(GL_TEXTURE);
    GLPushMatrix();
    // OpenGL applies the later call to the coordinates first: they are shrunk to one cell and then
    // moved to its corner. The other order would shrink the move as well.
    GLTranslate(float(column / columns), float((rows - row - 1) / rows), 0);
    GLScale(float(1 / columns), float(1 / rows), 1);
    GLMatrixMode(GL_MODELVIEW);
  }
  if (Alpha_test) {
    // This attribute group includes the alpha test's enable flag, so the pop after drawing gives
    // the caller's state back.
    GLPushAttrib(GL_COLOR_BUFFER_BIT);
    GLEnable(GL_ALPHA_TEST);
  }
  const float* colour = &currentColor.x;
  const float h = Size * Aspect;
  // The fixed sprite takes the tiling, the drift and the two-sided flag, whereas the sprites that
  // turn to the camera take Offset instead.
  switch (Face_camera) {
    case FACE_NONE:
      DrawOrientedSpriteRect(texture, Two_sided != 0, Tiles, Size, h, colour, Blend_function,
                             currentU, currentV, currentRotation, Texture_center_U,
                             Texture_center_V);
      break;
    case FACE_ROTATE_XYZ:
      DrawFacingSprite(texture, Size, h, Offset, colour, Blend_function, currentRotation,
                       Texture_center_U, Texture_center_V);
      break;
    case FACE_ROTATE_Y:
    case FACE_ROTATE_X:
    case FACE_ROTATE_Z:
      DrawAxisFacingSprite(texture, Size, h, Offset, colour, Blend_function, currentRotation,
                           Texture_center_U, Texture_center_V, Face_camera);
      break;
    default:
      break;
  }
  if (Alpha_test) GLPopAttrib();
  if (frames) {
    GLMatrixMode(GL_TEXTURE);
    GLPopMatrix();
    GLMatrixMode(GL_MODELVIEW);
  }
}

void CBillboardSystem::BuildMesh(bool aroundCamera, const Matrix& matrix, bool fog) {
  // The old render item refers to the old mesh's index list, so both go before a new pair is made.
  Clear();
  mesh = std::make_unique<CVertexData>();
  mesh->Begin(4, VERTEX_POSITIONS | VERTEX_TEXCOORDS0);
  auto* strip = new CIndexList(mesh.get());
  strip->kind = PRIMITIVE_TRIANGLE_STRIP;
  strip->Allocate(4);
  for (uint16_t i = 0; i < 4; ++i) strip->Push(i);
  mesh->AddIndexGroup(strip);
  renderItem = std::make_unique<CRenderShader>(strip);

  // The item's look is set from the fields only when the library has no shader of this name. The
  // corners below are written in either case.
  if (!gShaderLibrary.FindShader("billboard")) {
    CRenderShader& item = *renderItem;
    item.SetBlendKind(Blend_function);
    item.renderClassOverride = 0;
    item.UpdateRenderClass();
    item.rgbgenType = RGBGEN_CONSTANT;
    // This colour lasts only until DrawMesh, which sets it again with the fade applied.
    item.SetConstantColor(&currentColor.x);
    item.zOffset = Offset;
    if (Two_sided == 1) {
      item.twoSided = 1;
      item.backFaceCulling = 0;
    }
    item.alphaTest = Alpha_test == 1;
    const CSceneMainFeel* scene = gSceneMainFeel;
    // Fog needs the caller's consent, a scene with a fog mode set and a quad that is not placed
    // around the camera.
    if (fog && !aroundCamera && scene && scene->Fog_mode != 0) item.SetFog(&scene->Fog_color.x);
    item.cameraAttached = aroundCamera;
    // The facing indexes the table, so a value outside it must not get through; the item then
    // keeps the axes it was made with. "Rotate Y" gives 5, the bits of x and z.
    if (Face_camera >= 0 && Face_camera <= FACE_ROTATE_Z)
      item.billboardAxes = kBillboardModes[Face_camera];
    auto* stage = new CRenderShaderStages(mesh.get());
    stage->enabled = 1;
    stage->texture0 = GLNameOf(textureSlot);
    if (HasFrameAnimation()) {
      // The transform counts frames in 32 bits: a sheet beyond that plays its first 2^31 frames.
      const int64_t frames = int64_t(Texture_U_repeat) * int64_t(Texture_V_repeat);
      stage->AppendNext(new CTextureFlipbook(
          int(std::min<int64_t>(frames, INT32_MAX)), Texture_U_repeat, Texture_V_repeat,
          1.0f / float(Texture_U_repeat), 1.0f / float(Texture_V_repeat),
          Texture_animation_cycles));
    }
    if (Texture_U_drift != 0 || Texture_V_drift != 0) {
      stage->AppendNext(new CTextureTranslation(new CLinearValue(0, Texture_U_drift),
                                                new CLinearValue(0, Texture_V_drift)));
    }
    if (Texture_rotation != 0)
      stage->AppendNext(new CTextureRotation(new CLinearValue(0, Texture_rotation)));
    item.AddStages(stage);
  }

  const float h = Size * Aspect;
  // The texture centre shifts the quad about the origin. At 0.5 the shift is 0 and the quad runs
  // from -Size to Size; with Size 10 and a centre of 1 the shift is 10 and it runs from 0 to 20.
  const float cu = (Texture_center_U - 0.5f) * Size * 2;
  const float cv = (Texture_center_V - 0.5f) * h * 2;
  // The corners follow the strip's order, lower left, lower right, upper left, upper right, so
  // that indices 0, 1, 2 and 1, 2, 3 make the two triangles.
  const float corners[4][4] = {{cu - Size, cv - h, 0, 0},
                               {cu + Size, cv - h, Tiles, 0},
                               {cu - Size, cv + h, 0, Tiles},
                               {cu + Size, cv + h, Tiles, Tiles}};
  for (const auto& c : corners) {
    mesh->SetTexCoord0UV(c[2], c[3]);
    mesh->AddPositionXYZW(c[0], c[1], 0, 1);
  }
  mesh->ApplyTransform(false, &matrix);
  renderItem->ComputeLighting(Vector(FLT_MAX, FLT_MAX, FLT_MAX, 1));
}

void CBillboardSystem::DrawMesh(float alpha) {
  if (!renderItem) return;
  // Without a drift or rotation such a system is not on the animated list and Update may never
  // run, so a changed Color is picked up here.
  if (Flare_animation_mode == ANIMATION_NONE) currentColor = Color;
  // The fade goes into a copy: scaling currentColor itself would make it fade further with each
  // frame.
  const float colour[4] = {currentColor.x, currentColor.y, currentColor.z, currentColor.w * alpha};
  renderItem->SetConstantColor(colour);
  gRenderQueue.AddList(renderItem.get(), false);
}

void CBillboardSystem::Clear() {
  // The render item draws the mesh's index list: it goes first.
  renderItem.reset();
  mesh.reset();
}

bool CBillboardSystem::Animates() const {
  // Frame animation does not count, as it needs no Update: Draw reads the global timer and the
  // prepared quad has its flipbook. The "Parent" mode does count, although Update leaves its
  // colour alone.
  return Flare_animation_mode != ANIMATION_NONE || Texture_U_drift != 0 || Texture_V_drift != 0 ||
         Texture_rotation != 0;
}

void CBillboardSystem::GetBounds(CBoundingBox& box) const {
  if (Rnd_pos_around_camera) {
    box.min.Set(0, 0, 0, 1);
    box.max.Set(kWorldSize, 0, kWorldSize, 1);
    return;
  }
  // The box stays centred on the origin and grows to take in a shifted quad: Size 10 with a centre
  // of 1 gives 10 * (2 * 0.5 + 1) = 20, enough for the quad that runs from 0 to 20.
  const float hx = Size * (2 * std::fabs(Texture_center_U - 0.5f) + 1);
  const float hy = Size * Aspect * (2 * std::fabs(Texture_center_V - 0.5f) + 1);
  switch (Face_camera) {
    case FACE_NONE:
      box.min.Set(-hx, -hy, 0, 1);
      box.max.Set(hx, hy, 0, 1);
      return;
    case FACE_ROTATE_XYZ: {
      // Turning freely, the quad can reach its half diagonal in any direction: half sizes of 3 and
      // 4 give 5.
      const float h = std::sqrt(hx * hx + hy * hy);
      box.min.Set(-h, -h, -h, 1);
      box.max.Set(h, h, h, 1);
      return;
    }
    case FACE_ROTATE_Y:
    case FACE_ROTATE_X:
    case FACE_ROTATE_Z:
      box.min.Set(-hx, -hy, -hx, 1);
      box.max.Set(hx, hy, hx, 1);
      return;
    default:
      box.Reset();
      return;
  }
}

namespace {

// One 32-bit word of the saved block at a time, in field order.
class CBlockWords {
 public:
  // The same calls load or store according to the flag, so the two directions cannot fall out of
  // step. The caller's buffer must have room for all the values asked for.
  CBlockWords(uint8_t* bytes, bool reading) : Bytes(bytes), Reading(reading) {}
  void Int(int32_t& v) {
    if (Reading) {
      v = LoadI32(Bytes + At);
    } else {
      StoreI32(Bytes + At, v);
    }
    At += 4;
  }
  void Float(float& v) {
    if (Reading) {
      v = LoadF32(Bytes + At);
    } else {
      StoreF32(Bytes + At, v);
    }
    At += 4;
  }
  void Vec(Vector& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
    Float(v.w);
  }
  void Time(int64_t& v) {
    if (Reading) {
      v = int64_t(LoadU64(Bytes + At));
    } else {
      StoreU64(Bytes + At, uint64_t(v));
    }
    At += 8;
  }

 private:
  uint8_t* Bytes;
  bool Reading;
  int At = 0;
};

}  // namespace

void CBillboardSystem::Save(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  uint8_t bytes[kSavedBlockSize] = {};
  // An item of another size is not stored, and leaves the system as it was.
  auto transfer = [&](CBillboardSystem& s, bool toBytes) {
    CBlockWords w(bytes, !toBytes);
    // The order of these calls is the layout of the saved block, so a field moved, added or
    // dropped changes what older blocks mean. The properties take 34 words (136 bytes), the three
    // times 24 bytes and the rest of the state 24 words (96 bytes), which makes 256.
    w.Int(s.s_billboardsystem_blk1_begin);
    w.Int(s.Face_camera);
    w.Int(s.Two_sided);
    w.Int(s.Rnd_pos_around_camera);
    w.Vec(s.Color);
    w.Float(s.Tiles);
    w.Float(s.Size);
    w.Float(s.Aspect);
    w.Float(s.Offset);
    w.Int(s.Alpha_test);
    w.Int(s.Fogged);
    w.Int(s.Clamp_texture);
    w.Int(s.Blend_function);
    w.Float(s.Texture_center_U);
    w.Float(s.Texture_center_V);
    w.Int(s.Flare_animation_mode);
    w.Float(s.Flare_animation_square_fill);
    w.Float(s.Flare_animation_cycle_time);
    w.Float(s.Delay_time_after_cycle);
    w.Float(s.Delay_time_after_cycle_rnd);
    w.Float(s.Flare_animation_time_offset);
    w.Vec(s.Flare_secondary_color);
    w.Float(s.Texture_U_drift);
    w.Float(s.Texture_V_drift);
    w.Float(s.Texture_rotation);
    w.Int(s.Texture_U_repeat);
    w.Int(s.Texture_V_repeat);
    w.Float(s.Texture_animation_cycles);
    w.Time(s.lastChangeTime);
    w.Time(s.startTime);
    w.Time(s.cycleStart);
    w.Vec(s.currentColor);
    w.Float(s.currentU);
    w.Float(s.currentV);
    w.Float(s.currentRotation);
    for (int row = 0; row < 4; ++row) w.Vec(s.placementMatrix[row]);
    w.Float(s.range);
  };
  // When writing, the bytes must be filled before the item is handled; when reading, the fields
  // are taken from them afterwards, and only if the item was found.
  if (!reading) transfer(*this, true);
  file.Item("bs_1", bytes, kSavedBlockSize);
  if (reading && file.ItemFound()) {
    transfer(*this, false);
  } else if (reading && file.LastItemSize() > 0) {
    CConsole::print(1, "A billboard system's saved block of %ld bytes is refused: it holds %d",
                    file.LastItemSize(), kSavedBlockSize);
  }
  char* name = nullptr;
  if (!reading) {
    // The copy lends a writable buffer for the call and frees it itself, so nothing is deleted on
    // this path. An empty name goes out as null.
    std::string copy = Texture_file;
    name = copy.empty() ? nullptr : copy.data();
    file.ItemOwnedString("tx_f", &name);
    return;
  }
  file.ItemOwnedString("tx_f", &name);
  // A found item without a string empties the name, while an item that is absent leaves it as it
  // was. Only the name changes here: the texture follows at the next Refresh.
  if (file.ItemFound() || name) Texture_file = name ? name : "";
  // The string read back belongs to this method, and deleting a null pointer does nothing.
  delete[] name;
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBillboardSystem, CItem, DescribeBillboardSystem> kBillboardSystemRow(
    "CBillboardSystem", 51);

}  // namespace
