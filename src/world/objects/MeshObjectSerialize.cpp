// A mesh object's saved-game items: "mo_1" with its state block, "moEv" with the name of the event
// raised at the end of the animation, "eASc" with the script call
// pending at the end of the animation, the shadow model's items and, for platforms, the riders.
//
// Values read from a file index the template's tables, so they are brought into range before
// anything uses them: a save from another version of the data must not reach past a table.
#include <algorithm>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/LittleEndian.h"
#include "mesh/animation/EventNames.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

namespace {

enum : size_t {
  kBlockSize = 208,
  kReverseAt = 16,
  kLodAt = 20,
  kAnimatedBoxAt = 24,
  kWorldBoxAt = 56,
  kBehaviourAt = 88,
  kChannelsAt = 92,
  kChannelSize = 56,
  kEventAt = 204,
};

// A saved "elem" item: its header and a 4-byte object id.
constexpr long kRiderItemSize = 12;

void StoreBox(uint8_t* p, const CBoundingBox& box) {
  for (int i = 0; i < 4; ++i) StoreF32(p + 4 * i, box.min[i]);
  for (int i = 0; i < 4; ++i) StoreF32(p + 16 + 4 * i, box.max[i]);
}

void LoadBox(const uint8_t* p, CBoundingBox& box) {
  for (int i = 0; i < 4; ++i) box.min[i] = LoadF32(p + 4 * i);
  for (int i = 0; i < 4; ++i) box.max[i] = LoadF32(p + 16 + 4 * i);
}

void StoreChannel(uint8_t* p, const sAnimChannel& c) {
  StoreI32(p, c.slot);
  StoreI32(p + 4, c.definitionSlot);
  StoreF32(p + 8, c.playTime);
  StoreI32(p + 12, c.previousSlot);
  StoreF32(p + 16, c.previousOrigin);
  p[20] = c.looped;
  p[21] = c.blendIn;
  p[22] = c.paused;
  p[23] = 0;
  StoreF32(p + 24, c.startPosition);
  StoreF32(p + 28, c.time);
  StoreU64(p + 32, uint64_t(c.start.Value));
  StoreU64(p + 40, uint64_t(c.lastUpdate.Value));
  StoreU64(p + 48, uint64_t(c.origin.Value));
}

// A slot number of the template's table, or -1.
int32_t SlotInRange(int32_t slot) {
  return slot >= -1 && slot < CMeshTemplate::kAnimationSlots ? slot : -1;
}

void LoadChannel(const uint8_t* p, sAnimChannel& c) {
  c.slot = SlotInRange(LoadI32(p));
  c.definitionSlot = SlotInRange(LoadI32(p + 4));
  c.playTime = LoadF32(p + 8);
  c.previousSlot = SlotInRange(LoadI32(p + 12));
  c.previousOrigin = LoadF32(p + 16);
  c.looped = p[20] ? 1 : 0;
  c.blendIn = p[21] ? 1 : 0;
  c.paused = p[22] ? 1 : 0;
  c.startPosition = LoadF32(p + 24);
  c.time = LoadF32(p + 28);
  c.start = CGameTime(int64_t(LoadU64(p + 32)));
  c.lastUpdate = CGameTime(int64_t(LoadU64(p + 40)));
  c.origin = CGameTime(int64_t(LoadU64(p + 48)));
}

}  // namespace

static void WriteMeshObjectBlock(const CMeshObject& o, uint8_t (&bytes)[kBlockSize]) {
  std::fill(bytes, bytes + kBlockSize, uint8_t(0));
  StoreI32(bytes, o.s_meshobject_blk1_begin);
  StoreI32(bytes + 4, o.Pak_lightmap_offset);
  StoreI32(bytes + 8, o.Pak_texture_offset);
  StoreI32(bytes + 12, o.Pak_colors_offset);
  StoreI32(bytes + kReverseAt, o.reverseAnimation ? 1 : 0);
  StoreI32(bytes + kLodAt, o.lodIndex);
  StoreBox(bytes + kAnimatedBoxAt, o.animatedBox);
  StoreBox(bytes + kWorldBoxAt, o.worldBox);
  StoreI32(bytes + kBehaviourAt, o.DCBehaviour);
  for (int c = 0; c < CMeshObject::kChannels; ++c)
    StoreChannel(bytes + kChannelsAt + kChannelSize * size_t(c), o.channels[c]);
  StoreI32(bytes + kEventAt, o.eventCode);
}

static void ReadMeshObjectBlock(CMeshObject& o, const uint8_t (&bytes)[kBlockSize]) {
  o.s_meshobject_blk1_begin = LoadI32(bytes);
  o.Pak_lightmap_offset = LoadI32(bytes + 4);
  o.Pak_texture_offset = LoadI32(bytes + 8);
  o.Pak_colors_offset = LoadI32(bytes + 12);
  o.reverseAnimation = LoadI32(bytes + kReverseAt) ? 1 : 0;
  const int32_t lod = LoadI32(bytes + kLodAt);
  o.lodIndex = lod >= 0 && lod < CMeshObject::kLightmapLevels ? lod : 0;
  LoadBox(bytes + kAnimatedBoxAt, o.animatedBox);
  LoadBox(bytes + kWorldBoxAt, o.worldBox);
  o.DCBehaviour = LoadI32(bytes + kBehaviourAt);
  for (int c = 0; c < CMeshObject::kChannels; ++c)
    LoadChannel(bytes + kChannelsAt + kChannelSize * size_t(c), o.channels[c]);
  const int32_t event = LoadI32(bytes + kEventAt);
  o.eventCode = event >= 0 && event < gEventNames.GetCount() ? event : gEventNone;
}

void CMeshObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;

  uint8_t block[kBlockSize] = {};
  if (!reading) WriteMeshObjectBlock(*this, block);
  file.Item("mo_1", block, int(kBlockSize));
  if (reading && file.ItemFound()) ReadMeshObjectBlock(*this, block);
  // The block's event code is only good within the run that wrote it: codes are handed out in the
  // order names are first met. The event's name goes beside it and decides on load.
  int32_t event = eventCode;
  file.ItemDictString("moEv", &event);
  if (reading) {
    if (file.ItemFound()) {
      eventCode = event;
    } else if (eventCode != gEventNone) {
      CConsole::print(1, "Saved mesh object \"%s\": its end-of-animation event has a code but no "
                      "name (a save of an older version); the event is dropped", Name);
      eventCode = gEventNone;
    }
  }

  char* call = nullptr;
  if (!reading && !pendingScriptCall.empty()) {
    call = new char[pendingScriptCall.size() + 1];
    std::copy(pendingScriptCall.c_str(), pendingScriptCall.c_str() + pendingScriptCall.size() + 1,
              call);
  }
  file.ItemOwnedString("eASc", &call);
  if (reading && file.ItemFound()) pendingScriptCall = call ? call : "";
  delete[] call;

  shadowMesh.Transfer(file, this);

  if (!IsPlatform()) return;
  uint32_t count = uint32_t(riders.size());
  file.BeginCountedChunk("char", &count);
  if (reading) {
    if (file.IsMissing()) {
      file.EndChunk("char");
      return;
    }
    const long room = file.BytesLeft() / kRiderItemSize;
    if (count > uint64_t(room)) {
      CConsole::print(1, "%s: a rider count of %u does not fit the saved \"char\"; cut short",
                      Name, count);
      count = uint32_t(room);
    }
    riders.assign(count, nullptr);
  }
  // The fix-ups point into the list: it keeps its storage until the references are resolved.
  for (CBaseObject*& rider : riders) file.ItemObjectRef("elem", &rider);
  file.EndChunk("char");
}
