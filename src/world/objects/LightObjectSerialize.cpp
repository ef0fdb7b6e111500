// A light's saved-game items: "lo_1" with its properties, its run-time colours, cycle times and
// fade, then its dynamic light's own item; a spot light adds its cone.
#include "core/ChunkFile.h"
#include "world/objects/LightObject.h"
#include "world/manager/ObjectBlock.h"

namespace {

// Where the run-time part of "lo_1" lies, behind the 240 bytes of properties. The 64-bit times
// lie on 4-byte boundaries.
enum : size_t {
  // The offsets leave no room to spare: two flag bytes at 240 and 241, two unused bytes, the words
  // at 244, two colours of 16 bytes from 252, four times of 8 bytes from 284, two more colours
  // from 316, then the fade's start time at 348 and its duration at 356. That ends at 360, which
  // is kBlock1Size, so moving one entry moves all that follow it.
  kSpecularUploadAt = 240,
  kAnimationEnabledAt = 241,
  kWordsAt = 244,
  kFlareColorAt = 252,
  kColorAt = 268,
  kTimesAt = 284,
  kFadeStartColorAt = 316,
  kFadeTargetColorAt = 332,
  kFadeStartTimeAt = 348,
  kFadeDurationAt = 356,
  kPropertiesSize = 240,
};

// One list serves both directions: a CBlockWriter stores the fields, a CBlockReader fills them.
// The order of the calls is the layout of the block, so inserting or swapping a line makes
// existing saves read wrongly. At four bytes a number the numeric fields take 180 bytes, which
// leaves 60 of the 240 for the texture name.
template <typename Object, typename Transfer>
void TransferLightProperties(Object& o, Transfer& t) {
  t.Int(o.s_lightobject_blk1_begin);
  t.Int(o.Dynamic_light);
  t.Int(o.Prioritize_light);
  t.Int(o.Affects_characters);
  t.Int(o.Casts_dynamic_shadows);
  t.Vector4(o.Color);
  t.Int(o.Lightmap_specular_color);
  t.Int(o.Specular_light_model);
  t.Vector4(o.Specular_color);
  t.Int(o.Cast_shadows);
  t.Int(o.Light_model_mode);
  t.Float(o.Start_falloff);
  t.Float(o.End_falloff);
  t.Int(o.Light_animation_mode);
  t.Float(o.Light_animation_square_fill);
  t.Float(o.Light_animation_cycle_time);
  t.Float(o.Light_delay_time_after_cycle);
  t.Float(o.Light_delay_time_after_cycle_rnd);
  t.Float(o.Light_animation_time_offset);
  t.Vector4(o.Light_secondary_color);
  t.Vector4(o.Flare_color);
  t.Float(o.Flare_size);
  t.Float(o.Flare_offset);
  t.Text(o.Flare_texture_file);
  t.Int(o.Flare_animation_mode);
  t.Float(o.Flare_animation_square_fill);
  t.Float(o.Flare_animation_cycle_time);
  t.Float(o.Flare_delay_time_after_cycle);
  t.Float(o.Flare_delay_time_after_cycle_rnd);
  t.Float(o.Flare_animation_time_offset);
  t.Vector4(o.Flare_secondary_color);
}

// A float item of four bytes, read back only when the file holds it.
void TransferFloat(CChunkFile& file, const char* tag, float& value) {
  // The buffer starts with the current value, which is what a write needs; a read that finds no
  // such item leaves the value as it was.
  uint8_t bytes[4];
  StoreF32(bytes, value);
  file.Item(tag, bytes, 4);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) value = LoadF32(bytes);
}

}  // namespace

void CLightObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  // Clearing first gives the two bytes at 242 and 243, which nothing below sets, a fixed value.
  std::fill(bytes, bytes + kBlock1Size, uint8_t(0));
  CBlockWriter writer(bytes, kPropertiesSize);
  TransferLightProperties(*this, writer);
  bytes[kSpecularUploadAt] = specularUpload;
  bytes[kAnimationEnabledAt] = animationEnabled;
  StoreI32(bytes + kWordsAt, unusedWords[0]);
  StoreI32(bytes + kWordsAt + 4, unusedWords[1]);
  StoreVector(bytes + kFlareColorAt, currentFlareColor);
  StoreVector(bytes + kColorAt, currentColor);
  const int64_t times[4] = {lightCycleStart, lightLastChange, flareCycleStart, flareLastChange};
  // 284 is not a multiple of 8, so the times go through byte-wise offsets and not through an
  // int64_t pointer into the block.
  for (int i = 0; i < 4; ++i) StoreU64(bytes + kTimesAt + 8 * i, uint64_t(times[i]));
  StoreVector(bytes + kFadeStartColorAt, fadeStartColor);
  StoreVector(bytes + kFadeTargetColorAt, fadeTargetColor);
  StoreU64(bytes + kFadeStartTimeAt, uint64_t(fadeStartTime));
  StoreF32(bytes + kFadeDurationAt, fadeDuration);
}

// The size is checked before the first field changes, so a refused block leaves the light
// untouched.
bool CLightObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  if (!bytes || size != kBlock1Size) return false;
  CBlockReader reader(bytes, kPropertiesSize);
  TransferLightProperties(*this, reader);
  // A nonzero byte of whatever value becomes 1.
  specularUpload = bytes[kSpecularUploadAt] ? 1 : 0;
  animationEnabled = bytes[kAnimationEnabledAt] ? 1 : 0;
  unusedWords[0] = LoadI32(bytes + kWordsAt);
  unusedWords[1] = LoadI32(bytes + kWordsAt + 4);
  currentFlareColor = LoadVector(bytes + kFlareColorAt);
  currentColor = LoadVector(bytes + kColorAt);
  int64_t* times[4] = {&lightCycleStart, &lightLastChange, &flareCycleStart, &flareLastChange};
  for (int i = 0; i < 4; ++i) *times[i] = int64_t(LoadU64(bytes + kTimesAt + 8 * i));
  fadeStartColor = LoadVector(bytes + kFadeStartColorAt);
  fadeTargetColor = LoadVector(bytes + kFadeTargetColorAt);
  fadeStartTime = int64_t(LoadU64(bytes + kFadeStartTimeAt));
  fadeDuration = LoadF32(bytes + kFadeDurationAt);
  return true;
}

void CLightObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  uint8_t block[kBlock1Size] = {};
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  if (!reading) WriteBlock1(block);
  file.Item("lo_1", block, int(kBlock1Size));
  // A file without the item keeps the light's present fields, since the zeroed block is not read
  // then.
  if (reading && file.ItemFound()) ReadBlock1(block, kBlock1Size);
  DynamicLight.Transfer(file);
}

void CSpotLightObject::Serialize(CChunkFile& file) {
  CLightObject::Serialize(file);
  TransferFloat(file, "angl", Spread_angle);
  TransferFloat(file, "spot", Spot_exponent);
}
