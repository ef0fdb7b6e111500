// The saved-game blocks that hold described fields alone: "blk1" of every object, "po_1" of
// paths and "tb_1" of test boxes. Each field lies at its documented offset, little-endian, texts
// zero-padded, so the bytes are the same on every build; a block reads back to the same fields,
// and a block of the wrong size changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/LittleEndian.h"
#include "world/objects/GroupObject.h"
#include "world/objects/PathObject.h"
#include "world/objects/TestBoxObject.h"

namespace {

// Reads four consecutive 32-bit floats, 16 bytes in all, so the caller must leave that much room
// behind p. EXPECT rather than ASSERT lets one run report each wrong component. Comparison is
// exact, so pass values that a float holds exactly, such as 1.5 or 0.25.
void ExpectVector(const uint8_t* p, float x, float y, float z, float w) {
  EXPECT_EQ(x, LoadF32(p));
  EXPECT_EQ(y, LoadF32(p + 4));
  EXPECT_EQ(z, LoadF32(p + 8));
  EXPECT_EQ(w, LoadF32(p + 12));
}

// An empty range counts as zero. The caller keeps p + n inside the block.
bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(ObjectBlocksTest, BaseObjectBlockHasEachFieldAtItsOffset) {
  CGroupObject object;
  object.s_baseobject_blk1_begin = 0x11223344;
  object.Rendered = 3;
  std::snprintf(object.Name, sizeof object.Name, "Crate");
  object.Name[20] = 'X';  // behind the terminator: never reaches the block
  object.Position.Set(1.5f, -2, 3, 1);
  object.Rotation.Set(0, 90, 0, 1);
  object.Scale.Set(2, 2, 2, 1);
  object.Hidden = 1;
  object.Fog_enabled = 0;
  object.Object_movable = 2;
  object.Object_usable = 1;
  object.Always_visible = -5;
  std::snprintf(object.Difficulty_levels, sizeof object.Difficulty_levels, "012");

  // 152 is the sum of two words (8), the 60-byte name, three vectors (48), five words (20) and the
  // 16-byte difficulty text.
  static_assert(CBaseObject::kBlock1Size == 152, "blk1 is 152 bytes");
  uint8_t bytes[CBaseObject::kBlock1Size];
  // Fills the buffer with a non-zero pattern, so padding that WriteBlock1 failed to write cannot
  // pass the zero checks by luck.
  std::memset(bytes, 0xCD, sizeof bytes);
  object.WriteBlock1(bytes);
  // Looks at the raw byte, so the byte order is checked without relying on LoadI32.
  EXPECT_EQ(0x44u, bytes[0]) << "little-endian";
  EXPECT_EQ(0x11223344, LoadI32(bytes + 0));
  EXPECT_EQ(3, LoadI32(bytes + 4));
  EXPECT_EQ(0, std::memcmp(bytes + 8, "Crate", 5));
  // The name starts at 8 and "Crate" takes 5 bytes, leaving 13 to 67. The X at Name[20] would show
  // up at byte 28 if the whole array were copied.
  EXPECT_TRUE(AllZero(bytes + 13, 55)) << "the name is zero-padded to 60 bytes";
  ExpectVector(bytes + 68, 1.5f, -2, 3, 1);
  ExpectVector(bytes + 84, 0, 90, 0, 1);
  ExpectVector(bytes + 100, 2, 2, 2, 1);
  EXPECT_EQ(1, LoadI32(bytes + 116));
  EXPECT_EQ(0, LoadI32(bytes + 120));
  EXPECT_EQ(2, LoadI32(bytes + 124));
  EXPECT_EQ(1, LoadI32(bytes + 128));
  EXPECT_EQ(-5, LoadI32(bytes + 132));
  EXPECT_EQ(0, std::memcmp(bytes + 136, "012", 3));
  // The text starts at 136, so 139 + 13 reaches exactly the end of the block at 152.
  EXPECT_TRUE(AllZero(bytes + 139, 13));

  CGroupObject back;
  ASSERT_TRUE(back.ReadBlock1(bytes, sizeof bytes));
  EXPECT_EQ(3, back.Rendered);
  EXPECT_STREQ("Crate", back.Name);
  EXPECT_EQ(90.0f, back.Rotation.y);
  EXPECT_EQ(-5, back.Always_visible);
  EXPECT_STREQ("012", back.Difficulty_levels);
  // Writing the copy out again also covers the fields not compared one by one above, such as
  // Position and Scale.
  uint8_t again[CBaseObject::kBlock1Size];
  back.WriteBlock1(again);
  EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
}

TEST(ObjectBlocksTest, FullLengthTextsStayTerminatedAndWrongSizesChangeNothing) {
  // With no zero byte in either text, the reader itself has to supply the terminators.
  std::vector<uint8_t> bytes(CBaseObject::kBlock1Size, 'n');  // every text byte set
  CGroupObject object;
  std::snprintf(object.Name, sizeof object.Name, "Keep");
  EXPECT_FALSE(object.ReadBlock1(bytes.data(), bytes.size() - 1));
  // Now 153 bytes, one too many; the call before was one short.
  bytes.push_back(0);
  EXPECT_FALSE(object.ReadBlock1(bytes.data(), bytes.size()));
  EXPECT_FALSE(object.ReadBlock1(nullptr, CBaseObject::kBlock1Size));
  EXPECT_STREQ("Keep", object.Name);

  // The vector still holds 153 bytes, but the size passed is the exact one, and that is what
  // counts.
  ASSERT_TRUE(object.ReadBlock1(bytes.data(), CBaseObject::kBlock1Size));
  // All 60 stored characters survive, so the member array needs at least one byte more than the
  // field in the block.
  EXPECT_EQ(60u, std::strlen(object.Name));
  EXPECT_EQ(16u, std::strlen(object.Difficulty_levels));
  std::snprintf(object.Name, sizeof object.Name, "%s", std::string(59, 'a').c_str());
  uint8_t out[CBaseObject::kBlock1Size];
  object.WriteBlock1(out);
  CGroupObject back;
  ASSERT_TRUE(back.ReadBlock1(out, sizeof out));
  EXPECT_EQ(std::string(59, 'a'), back.Name);
}

TEST(ObjectBlocksTest, PathBlockIsFiveWords) {
  static_assert(CPathObject::kBlock1Size == 20, "po_1 is 20 bytes");
  CPathObject path;
  path.Path_type = CPathObject::PATH_SPLINE;
  path.Path_looped = 1;
  path.Wall_path = 0;
  path.Camera_path = 1;
  uint8_t bytes[CPathObject::kBlock1Size];
  path.WriteBlock1(bytes);
  // Five little-endian words: the leading one, which the test leaves unset, then type, looped,
  // wall and camera. The literal also pins PATH_SPLINE to 1, so renumbering the enum fails here.
  const uint8_t expected[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof bytes));

  CPathObject back;
  // The buffer is good and only the stated size is wrong, so the type must keep the PATH_LINEAR of
  // a fresh object.
  EXPECT_FALSE(back.ReadBlock1(bytes, 16));
  EXPECT_EQ(CPathObject::PATH_LINEAR, back.Path_type);
  ASSERT_TRUE(back.ReadBlock1(bytes, sizeof bytes));
  EXPECT_EQ(CPathObject::PATH_SPLINE, back.Path_type);
  EXPECT_EQ(1, back.Path_looped);
  EXPECT_EQ(1, back.Camera_path);
}

TEST(ObjectBlocksTest, TestBoxBlockRunsFromTheMarkerThroughIntegrateWithParent) {
  // Three words (12), the Size vector (16) and four flags (16) make 44.
  static_assert(CTestBoxObject::kBlock1Size == 44, "tb_1 is 44 bytes");
  CTestBoxObject box;
  box.Boundingbox_epsilon = 0.25f;
  box.Sector_box = 1;
  box.Size.Set(4, 5, 6, 1);
  box.Moveable = 1;
  box.Send_events_to_parent_object = 1;
  box.Check_for_player_only = 0;
  box.Integrate_with_parent = 0;
  uint8_t bytes[CTestBoxObject::kBlock1Size];
  box.WriteBlock1(bytes);
  EXPECT_EQ(0, LoadI32(bytes));
  EXPECT_EQ(0.25f, LoadF32(bytes + 4));
  EXPECT_EQ(1, LoadI32(bytes + 8));
  ExpectVector(bytes + 12, 4, 5, 6, 1);
  EXPECT_EQ(1, LoadI32(bytes + 28));
  EXPECT_EQ(1, LoadI32(bytes + 32));
  EXPECT_EQ(0, LoadI32(bytes + 36));
  EXPECT_EQ(0, LoadI32(bytes + 40));

  CTestBoxObject back;
  ASSERT_TRUE(back.ReadBlock1(bytes, sizeof bytes));
  EXPECT_EQ(0.25f, back.Boundingbox_epsilon);
  EXPECT_EQ(6.0f, back.Size.z);
  EXPECT_EQ(0, back.Check_for_player_only);
  EXPECT_EQ(0, back.Integrate_with_parent);
  EXPECT_EQ("OnEnter", back.Enter_event_handler) << "members past the block stay";
}

}  // namespace
