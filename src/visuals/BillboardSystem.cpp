#include "visuals/BillboardSystem.h"

#include <cmath>
#include <string>

#include "core/ChunkFile.h"
#include "core/GlobalTimer.h"
#include "core/LittleEndian.h"
#include "properties/DescribedClassRow.h"
#include "properties/ValueNames.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"

namespace {

const char* const kFaceCameraNames[] = {"None", "Rotate XYZ", "Rotate Y", "Rotate X", "Rotate Z",
                                        nullptr};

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

CBillboardSystem::~CBillboardSystem() { ReleaseTexture(); }

void CBillboardSystem::ReleaseTexture() {
  ReleaseTextureId(textureSlot);
  textureSlot = 0;
}

void CBillboardSystem::Refresh() {
  ++RefreshCalls;
  currentColor = Color;
  ReleaseTexture();
  if (Texture_file.empty() || !gTextureManager) return;
  const int slot = gTextureManager->Register(Texture_file.c_str(), 0);
  if (slot <= 0 || slot >= int(gTextureManager->Slots.size())) return;
  if (Clamp_texture) gTextureManager->Slots[size_t(slot)].Clamp = 1;
  const int loaded = gTextureManager->Load(slot, 0);
  if (loaded <= 0 || loaded >= int(gTextureManager->Slots.size())) return;
  gTextureManager->Slots[size_t(loaded)].Bind();
  textureSlot = loaded;
}

void CBillboardSystem::Restart(int64_t now) {
  const int64_t offset = int64_t(double(Flare_animation_time_offset) * CGlobalTimer::GetFrequency());
  startTime = lastChangeTime = cycleStart = now - offset;
}

void CBillboardSystem::Update(int64_t now) {
  ++UpdateCalls;
  LastUpdateTime = now;
}

void CBillboardSystem::Draw() { ++DrawCalls; }

void CBillboardSystem::BuildMesh(bool aroundCamera, const Matrix& matrix, bool fog) {
  ++BuildMeshCalls;
  LastAroundCamera = aroundCamera;
  LastMeshMatrix = matrix;
  meshBuilt = true;
}

void CBillboardSystem::DrawMesh(float alpha) {
  ++DrawMeshCalls;
  LastAlpha = alpha;
  if (Flare_animation_mode == ANIMATION_NONE) currentColor = Color;
}

void CBillboardSystem::Clear() { meshBuilt = false; }

bool CBillboardSystem::Animates() const {
  return Flare_animation_mode != ANIMATION_NONE || Texture_U_drift != 0 || Texture_V_drift != 0 ||
         Texture_rotation != 0;
}

void CBillboardSystem::GetBounds(CBoundingBox& box) const {
  if (Rnd_pos_around_camera) {
    box.min.Set(0, 0, 0, 1);
    box.max.Set(kWorldSize, 0, kWorldSize, 1);
    return;
  }
  const float hx = Size * (2 * std::fabs(Texture_center_U - 0.5f) + 1);
  const float hy = Size * Aspect * (2 * std::fabs(Texture_center_V - 0.5f) + 1);
  switch (Face_camera) {
    case FACE_NONE:
      box.min.Set(-hx, -hy, 0, 1);
      box.max.Set(hx, hy, 0, 1);
      return;
    case FACE_ROTATE_XYZ: {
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
  if (!reading) transfer(*this, true);
  file.Item("bs_1", bytes, kSavedBlockSize);
  if (reading && file.ItemFound()) transfer(*this, false);
  char* name = nullptr;
  if (!reading) {
    std::string copy = Texture_file;
    name = copy.empty() ? nullptr : copy.data();
    file.ItemOwnedString("tx_f", &name);
    return;
  }
  file.ItemOwnedString("tx_f", &name);
  if (file.ItemFound() || name) Texture_file = name ? name : "";
  delete[] name;
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBillboardSystem, CItem, DescribeBillboardSystem> kBillboardSystemRow(
    "CBillboardSystem", 51);

}  // namespace
