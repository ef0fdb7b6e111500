// An object's saved-game items: its links, property and identity blocks, class texts, the nodes
// of the three ordered lists, its blending and its flight. Blocks are laid out field by field at
// fixed offsets, little-endian, with zeros in every reserved or padding byte.
#include <cstring>
#include <string>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/MainFeel.h"
#include "world/objects/BaseObject.h"
#include "world/objects/CameraObject.h"
#include "world/objects/FlagObject.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectBlock.h"
#include "world/objects/PathObject.h"
#include "world/objects/TestBoxObject.h"

namespace {

// Four zero bytes, the id at 4, objCount at 8 and five single-byte flags at 12 to 16.
constexpr size_t kBlock2Size = 17;
// Eight leading bytes and two channels of 32 bytes each.
constexpr size_t kBlendSize = 72;
// The last field, nextRadius, starts at 140 and takes four bytes.
constexpr size_t kFlightSize = 144;

void StoreI64(uint8_t* p, int64_t v) { StoreU64(p, uint64_t(v)); }
int64_t LoadI64(const uint8_t* p) { return int64_t(LoadU64(p)); }

void StoreVector3(uint8_t* p, const CVector3& v) {
  StoreF32(p, v.x);
  StoreF32(p + 4, v.y);
  StoreF32(p + 8, v.z);
}

CVector3 LoadVector3(const uint8_t* p) { return CVector3(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8)); }

// A text member as an owned string item: none (empty) as an empty item; a missing item leaves
// the text as it was.
void TransferText(CChunkFile& file, const char* tag, std::string& text, const char* root) {
  // The item call wants a writable char pointer, so writing hands over a copy that lives until the
  // call returns. Any root that is not null selects the relative path form, in both modes.
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    std::string copy = text;
    char* data = copy.empty() ? nullptr : copy.data();
    if (root) {
      file.ItemOwnedRelativePath(tag, &data, root);
    } else {
      file.ItemOwnedString(tag, &data);
    }
    return;
  }
  char* read = nullptr;
  if (root) {
    file.ItemOwnedRelativePath(tag, &read, root);
  } else {
    file.ItemOwnedString(tag, &read);
  }
  // An item that was found but carries no characters clears the text.
  if (file.ItemFound() || read) text = read ? read : "";
  // The buffer of a read item belongs to this function; the text has its own copy by now.
  delete[] read;
}

// One of the three saved list nodes: the membership byte, and the links only for a member.
void TransferListNode(CChunkFile& file, const char* tags, sListNode<CBaseObject>& node) {
  // Three tag characters are completed with a digit: "^Up" becomes "^Up1" for the membership byte,
  // then "^Up2" for next and "^Up3" for prev.
  char tag[5] = {tags[0], tags[1], tags[2], '1', '\0'};
  uint8_t member = node.member ? 1 : 0;
  file.Item(tag, &member, 1);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) node.member = member ? 1 : 0;
  // The membership byte decides in both modes, so the reader asks for links exactly where the
  // writer put them. If the byte is missing from the file, the node's present membership decides
  // and stays as it was.
  if (!member) return;
  tag[3] = '2';
  file.ItemObjectRef(tag, &node.next);
  tag[3] = '3';
  file.ItemObjectRef(tag, &node.prev);
}

// Channel 0 starts at byte 8 and channel 1 at byte 40. Within a channel the flag is at 0, the
// 64-bit start time at 8 and the three floats at 16, 20 and 24. ReadBlend must use the same
// offsets.
void WriteBlend(const sObjectBlend& blend, uint8_t* b) {
  for (int i = 0; i < 2; ++i) {
    const sBlendChannel& c = blend.channels[i];
    uint8_t* p = b + 8 + 32 * i;
    p[0] = c.active;
    StoreI64(p + 8, c.startTime);
    StoreF32(p + 16, c.duration);
    StoreF32(p + 20, c.startValue);
    StoreF32(p + 24, c.targetValue);
  }
}

void ReadBlend(sObjectBlend& blend, const uint8_t* b) {
  for (int i = 0; i < 2; ++i) {
    sBlendChannel& c = blend.channels[i];
    const uint8_t* p = b + 8 + 32 * i;
    c.active = p[0] ? 1 : 0;
    c.startTime = LoadI64(p + 8);
    c.duration = LoadF32(p + 16);
    c.startValue = LoadF32(p + 20);
    c.targetValue = LoadF32(p + 24);
  }
}

}  // namespace

// The same code saves and loads, so the order of the items is the same both ways. On loading, an
// item that is not found leaves its member as it was. References hold ids until the file resolves
// them, so belongsTo, the sibling links and the child links must not be followed in here.
void CBaseObject::Serialize(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  file.ItemObjectRef("$par", &belongsTo);
  file.ItemObjectRef("$nxt", &next);
  file.ItemObjectRef("$prv", &prev);
  file.ItemObjectRef("$c-1", &objfirst);
  file.ItemObjectRef("$c-l", &objlast);

  uint8_t block1[kBlock1Size] = {};
  // The block is filled only for writing; when loading, the item call puts the file's bytes into
  // it.
  if (!reading) WriteBlock1(block1);
  file.Item("blk1", block1, int(kBlock1Size));
  if (reading && file.ItemFound()) ReadBlock1(block1, kBlock1Size);

  uint8_t block2[kBlock2Size] = {};
  if (!reading) {
    StoreU32(block2 + 4, id);
    StoreI32(block2 + 8, objCount);
    block2[12] = mirrored;
    block2[13] = scaleOnlyDrawing;
    block2[14] = groupMember;
    block2[15] = groupMembersCreated;
    block2[16] = enabled;
  }
  file.Item("blk2", block2, int(kBlock2Size));
  if (reading && file.ItemFound()) {
    // An id of -1 is "no object" and never a live object's: the one given at creation stays.
    const uint32_t saved = LoadU32(block2 + 4);
    // The change goes through SetID instead of a plain assignment to id, and is left out when the
    // id is already right.
    if (saved != kNoObjectID && saved != id) SetID(saved);
    objCount = LoadI32(block2 + 8);
    mirrored = block2[12];
    scaleOnlyDrawing = block2[13];
    groupMember = block2[14];
    groupMembersCreated = block2[15];
    enabled = block2[16];
  }

  TransferText(file, "CLAS", CurrentClass, nullptr);
  TransferText(file, "LuCl", LUA_class, nullptr);
  // Kept in a local because its characters must last through the next call. Without gMainFeel the
  // root is an empty text, not null, so the item keeps its relative path form.
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : std::string();
  TransferText(file, "OScN", OriginalSceneName, scenes.c_str());
  TransferListNode(file, "^Up", UpdateNode);
  TransferListNode(file, "^An", AnimatedNode);
  TransferListNode(file, "^Sp", NoticeableNode);

  uint8_t blendBytes[kBlendSize] = {};
  if (!reading) WriteBlend(blend, blendBytes);
  file.Item("blen", blendBytes, int(kBlendSize));
  if (reading && file.ItemFound()) ReadBlend(blend, blendBytes);

  // Says whether the flight's items follow. With 0 in the file the function ends here and an
  // existing flight is left alone.
  uint32_t flies = flight ? 1 : 0;
  file.ItemU32("fly ", &flies);
  if (!flies) return;
  if (reading) {
    // Without a found marker, flies still holds this object's own state, which must not lead to
    // reading a flight that was not saved.
    if (file.IsMissing() || !file.ItemFound()) return;
    // The old flight goes before the new one takes its place, and the new one is filled by its own
    // Serialize below. ResetForActivation later resumes it and puts the object on the fliers list.
    delete flight;
    flight = new CFlightController(this);
  }
  flight->Serialize(file);
}

// Starts inactive with a new serial. Serialize neither writes nor reads the serial, while active
// and object are overwritten by a load that finds them.
CFlightController::CFlightController(CBaseObject* flier)
    : object(flier), active(0), serial(NextSerial()) {}

// The references and the script name are items of their own, and the numbers share one block. If
// that block is missing, the numbers stay as they were although the references may already have
// been read.
void CFlightController::Serialize(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  file.ItemObjectRef("path", &path);
  file.ItemObjectRef("flag", &flag);
  file.ItemObjectRef("obj ", &object);
  TransferText(file, "scri", scriptFunction, nullptr);
  uint8_t b[kFlightSize] = {};
  if (!reading) {
    StoreF32(b + 4, speed);
    b[8] = active;
    b[9] = orient;
    StoreVector3(b + 12, previousStart);
    StoreVector3(b + 24, start);
    StoreVector3(b + 36, end);
    StoreVector3(b + 48, next);
    // The four vectors end at byte 60; the times begin at 64, leaving four zero bytes so that they
    // lie on multiples of eight.
    StoreI64(b + 64, previousStartTime);
    StoreI64(b + 72, startTime);
    StoreI64(b + 80, endTime);
    StoreI64(b + 88, nextEndTime);
    StoreVector3(b + 96, previousDirection);
    StoreVector3(b + 108, direction);
    StoreVector3(b + 120, nextDirection);
    StoreF32(b + 132, previousRadius);
    StoreF32(b + 136, radius);
    StoreF32(b + 140, nextRadius);
  }
  file.Item("fd_1", b, int(kFlightSize));
  if (!reading || !file.ItemFound()) return;
  speed = LoadF32(b + 4);
  active = b[8] ? 1 : 0;
  orient = b[9] ? 1 : 0;
  previousStart = LoadVector3(b + 12);
  start = LoadVector3(b + 24);
  end = LoadVector3(b + 36);
  next = LoadVector3(b + 48);
  previousStartTime = LoadI64(b + 64);
  startTime = LoadI64(b + 72);
  endTime = LoadI64(b + 80);
  nextEndTime = LoadI64(b + 88);
  previousDirection = LoadVector3(b + 96);
  direction = LoadVector3(b + 108);
  nextDirection = LoadVector3(b + 120);
  previousRadius = LoadF32(b + 132);
  radius = LoadF32(b + 136);
  nextRadius = LoadF32(b + 140);
}

// The group's items come first in both modes, then the path's own block. A missing block leaves
// the path's own fields unchanged.
void CPathObject::Serialize(CChunkFile& file) {
  CGroupObject::Serialize(file);
  uint8_t block[kBlock1Size] = {};
  if (file.GetMode() != CChunkFile::MODE_READ) WriteBlock1(block);
  file.Item("po_1", block, int(kBlock1Size));
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) ReadBlock1(block, kBlock1Size);
}

void CCameraObject::Serialize(CChunkFile& file) {
  CGroupObject::Serialize(file);
  uint8_t zoom[4] = {};
  // Stored in both modes; when loading, the item call overwrites the bytes, and Camera_zoom takes
  // them only if the item was found.
  StoreF32(zoom, Camera_zoom);
  file.Item("camz", zoom, 4);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound()) Camera_zoom = LoadF32(zoom);
}

void CFlagObject::Serialize(CChunkFile& file) {
  CGroupObject::Serialize(file);
  TransferText(file, "plSc", Play_script, nullptr);
  uint8_t forFlag[4] = {};
  StoreI32(forFlag, Play_script_for_flag);
  file.Item("plSF", forFlag, 4);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound())
    Play_script_for_flag = LoadI32(forFlag);
}

void CTestBoxObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  uint8_t block[kBlock1Size] = {};
  if (!reading) WriteBlock1(block);
  file.Item("tb_1", block, int(kBlock1Size));
  if (reading && file.ItemFound()) ReadBlock1(block, kBlock1Size);
  // The member is filled directly when loading, but saving goes through a local, so a dead
  // receiver is left out of the file without changing the object.
  if (reading) {
    // An id until the file's references are resolved; the life stamp follows in
    // ResetForActivation.
    receiver = nullptr;
    // The stamp of an earlier receiver would not belong to the one being loaded.
    receiverStamp = 0;
    file.ItemObjectRef("recv", &receiver);
  } else {
    // A receiver that died is saved as none.
    CBaseObject* target = GetReceiver();
    file.ItemObjectRef("recv", &target);
  }
  file.Item("sece", &sectorEnabled, 1);
  TransferText(file, "shEn", Enter_event_handler, nullptr);
  TransferText(file, "shEx", Exit_event_handler, nullptr);
}

// The test box's items come first, then seven bytes: three reserved ones carried through as they
// are, and the squared radius at offset 3. That offset is not aligned for a float, so it is
// written and read through the byte helpers.
void CTestSphereObject::Serialize(CChunkFile& file) {
  CTestBoxObject::Serialize(file);
  uint8_t bytes[7] = {reserved[0], reserved[1], reserved[2]};
  StoreF32(bytes + 3, squaredRadius);
  file.Item("ts_1", bytes, 7);
  if (file.GetMode() != CChunkFile::MODE_READ || !file.ItemFound()) return;
  std::memcpy(reserved, bytes, 3);
  squaredRadius = LoadF32(bytes + 3);
}

namespace {

// Object is CBaseObject or const CBaseObject, and so on: the reader fills, the writer only reads.
template <typename Object, typename Transfer>
void TransferBaseObjectBlock1(Object& o, Transfer& t) {
  // The order of these calls is the layout of the block. Reading and writing share it, so they
  // cannot drift apart, but moving, adding or dropping a call changes the meaning of blocks
  // already saved.
  t.Int(o.s_baseobject_blk1_begin);
  t.Int(o.Rendered);
  t.Text(o.Name);
  t.Vector4(o.Position);
  t.Vector4(o.Rotation);
  t.Vector4(o.Scale);
  t.Int(o.Hidden);
  t.Int(o.Fog_enabled);
  t.Int(o.Object_movable);
  t.Int(o.Object_usable);
  t.Int(o.Always_visible);
  t.Text(o.Difficulty_levels);
}

}  // namespace

// The array reference fixes the buffer's size at compile time, so a shorter buffer does not
// compile.
void CBaseObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  WriteObjectBlock(bytes, [this](auto& t) { TransferBaseObjectBlock1(*this, t); });
}

// Here the size arrives at run time and is handed on with the expected kBlock1Size; the result is
// ReadObjectBlock's answer.
bool CBaseObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  return ReadObjectBlock<kBlock1Size>(bytes, size, [this](auto& t) { TransferBaseObjectBlock1(*this, t); });
}
