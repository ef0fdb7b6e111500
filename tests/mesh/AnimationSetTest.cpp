// Animation sets: the cache against a hand-made version-2 file and its damaged forms, the cache
// written and read back, its key-shape tracks, the Softimage animation text (header names,
// channels, failures, the file through the file system), track lookup, the binding of Softimage
// sets and the bounds sampled over an animation.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "mesh/xsi/XsiMesh.h"
#include "support/ModelNodes.h"
#include "support/TestFolder.h"
#include "world/math/BoundingBox.h"

namespace {

using test_support::AddNode;

// Little-endian fields of a hand-made cache.
struct Bytes {
  // Appends n bytes exactly as they lie in memory. Like the other writers it returns the object
  // itself, so a record is built as one chain of calls whose order is the order in the file.
  Bytes& Raw(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return *this;
  }
  Bytes& I32(int32_t v) {
    // Shifting instead of copying memory puts the low byte first on any host: 2 becomes 02 00 00
    // 00. The value is made unsigned before the shift, so -1 gives four FF bytes.
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& F32(float v) {
    uint32_t bits;
    // The float's bit pattern is copied, not converted, and then goes through I32 so that floats
    // and integers share one byte order.
    std::memcpy(&bits, &v, 4);
    return I32(int32_t(bits));
  }
  Bytes& Name(const std::string& text) {
    // One length byte, then the text without a terminator. The length is cut to eight bits, so a
    // text of more than 255 bytes would announce the wrong size; the longest name used here has
    // 60.
    bytes.push_back(uint8_t(text.size()));
    return Raw(text.data(), text.size());
  }
  std::vector<uint8_t> bytes;
};

// The set header of a cache: magic, version, name, track count, length.
Bytes Header(int32_t version, int32_t trackCount, const std::string& name = "walk") {
  Bytes b;
  // The count of 8 takes in the zero byte spelled out in the magic and leaves out the literal's
  // own terminator. With a four-letter name the header is 8 + 4 + 1 + 4 + 4 + 4 = 25 bytes.
  b.Raw("XSIBIN \0", 8).I32(version).Name(name).I32(trackCount).F32(2.0f);
  return b;
}

// One track whose translation x has keys (value, time) and whose other channels have none.
void AppendTrack(Bytes& b, int32_t version, int32_t id, const std::string& name,
                 const std::vector<std::pair<float, float>>& keys) {
  b.I32(id).Name(name).I32(0);
  const float pose[10] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  for (float f : pose) b.F32(f);
  // Each of the nine channels stores a key count, the mode before the keys and the mode after
  // them, even when it has no keys. A track without keys and with a three-letter name therefore
  // takes 4 + 1 + 3 + 4 + 40 + 9 * 12 = 160 bytes.
  for (int c = 0; c < 9; ++c) {
    const bool keyed = c == 3;
    b.I32(keyed ? int32_t(keys.size()) : 0).I32(2).I32(3);
    if (!keyed) continue;
    for (const auto& key : keys) {
      b.F32(key.first).F32(key.second);
      // A key takes 20 bytes before version 3 and 8 from then on. The filler values differ from
      // those of the keys, so a reader that failed to step over them would produce visibly wrong
      // keys.
      if (version < 3) b.F32(99).F32(98).F32(97);  // the 12 bytes older versions carry
    }
  }
}

// One key-shape track: first vertex 6, key shapes, 3 vertices, 1.5 s, a matrix moved 4 along x.
void AppendShapeTrack(Bytes& b, int32_t id, const std::string& name, int32_t keyShapes) {
  // A record takes 85 bytes plus the name. Nothing is appended after the matrix, whatever count is
  // announced, so a count of 1 makes a whole record and -1 a damaged one.
  b.I32(id).Name(name).I32(6).I32(keyShapes).I32(3).F32(1.5f);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
  for (float f : matrix) b.F32(f);
}

TEST(AnimationSetTest, NewSetIsNotLoaded) {
  CAnimationSet set;
  EXPECT_EQ(set.state, CAnimationSet::STATE_NOT_LOADED);
  EXPECT_STREQ(set.name, "<Not_loaded>");
  EXPECT_EQ(set.length, 1.0f);
  // The field and the method are different things: the field starts at 1, while the method answers
  // from the tracks and gives 0 when there are none.
  EXPECT_EQ(set.GetLength(), 0);
}

TEST(AnimationSetTest, VersionTwoCacheReadsAsTheCurrentFileWrittenFromIt) {
  Bytes old = Header(2, 2);
  AppendTrack(old, 2, 7, "arm", {{1.0f, 0.0f}, {3.0f, 1.0f}});
  AppendTrack(old, 2, 8, "leg", {{-1.0f, 0.5f}});
  CAnimationSet first;
  ASSERT_TRUE(first.ReadXsibin(old.bytes.data(), old.bytes.size()));
  EXPECT_EQ(first.state, CAnimationSet::STATE_BINARY);
  EXPECT_STREQ(first.name, "walk");
  EXPECT_EQ(first.length, 2.0f);
  ASSERT_EQ(first.GetTrackCount(), 2);
  EXPECT_EQ(first.GetTrack(0)->id, 7);
  EXPECT_STREQ(first.GetTrack(1)->name, "leg");
  // Halfway between the keys (value 1 at 0 s) and (value 3 at 1 s): 1 + (3 - 1) * 0.5 = 2. A
  // reader that took time before value, or kept the filler bytes, would miss this.
  EXPECT_EQ(first.GetTrack(0)->EvaluateChannel(3, 0.5f), 2.0f);
  EXPECT_EQ(first.GetTrack(0)->preMode[3], 2);

  const std::vector<uint8_t> written = first.MakeXsibin();
  // Writing moves the set to version 4 whatever version it was read from: the keys shrink to 8
  // bytes and a count of key-shape tracks closes the file. The comparison is byte for byte, so any
  // change to the layout shows here.
  Bytes expected = Header(4, 2);
  AppendTrack(expected, 4, 7, "arm", {{1.0f, 0.0f}, {3.0f, 1.0f}});
  AppendTrack(expected, 4, 8, "leg", {{-1.0f, 0.5f}});
  expected.I32(0);  // no key-shape tracks
  EXPECT_EQ(written, expected.bytes);

  CAnimationSet second;
  ASSERT_TRUE(second.ReadXsibin(written.data(), written.size()));
  // The times lie before, on, between and after the keys, so the modes outside the keys are
  // compared as well as the interpolation.
  for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 4.0f}) {
    for (int i = 0; i < 2; ++i) {
      sAnimPoseEntry a, b;
      first.GetTrack(i)->Evaluate(a, t);
      second.GetTrack(i)->Evaluate(b, t);
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << " at " << t;
    }
  }
}

TEST(AnimationSetTest, SetWithoutTracksIsTwentyFiveBytesPlusItsName) {
  CAnimationSet set;
  set.SetName("idle");
  // 8 magic + 4 version + 1 name length + 4 track count + 4 length + 4 key-shape track count = 25.
  // The last count is written even when it is 0.
  EXPECT_EQ(set.MakeXsibin().size(), 25u + 4u);
}

TEST(AnimationSetTest, KeyShapeTracksFollowTheNodeTracks) {
  Bytes b = Header(4, 1);
  AppendTrack(b, 4, 0, "Null-model", {});
  b.I32(1);
  AppendShapeTrack(b, 1, "MDL-face", 1);
  CAnimationSet set;
  // The shape records come after the last node track, behind a count of their own. Their names
  // keep the "MDL-" prefix, which the Softimage header reader strips.
  ASSERT_TRUE(set.ReadXsibin(b.bytes.data(), b.bytes.size()));
  ASSERT_EQ(set.shapeTracks.size(), 1u);
  const CXsiShapeAnimTrack& shape = *set.shapeTracks[0];
  EXPECT_STREQ(shape.name, "MDL-face");
  EXPECT_EQ(shape.id, 1);
  // The record holds no kind, so the reader has to set this one itself. Track lookup by name
  // passes over this kind.
  EXPECT_EQ(shape.kind, CNamedValue::KIND_FROZEN);
  EXPECT_EQ(shape.firstVertex, 6);
  EXPECT_EQ(shape.keyShapeCount, 1);
  EXPECT_EQ(shape.vertexCount, 3);
  EXPECT_EQ(shape.GetEndTime(), 1.5f);
  sAnimPoseEntry pose;
  shape.Evaluate(pose, 0.0f);
  // The pose comes from the record's matrix, whose translation sits in elements 12 to 14; element
  // 12 is 4.
  EXPECT_NEAR(pose.translation[0], 4.0f, 1e-6);
  EXPECT_EQ(set.MakeXsibin(), b.bytes);
}

TEST(AnimationSetTest, WriteReportsAFailedStream) {
  CAnimationSet set;
  EXPECT_FALSE(set.WriteXsibin(nullptr));
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(set.WriteXsibin(readOnly));
  std::fclose(readOnly);
  // Writes to this device fail for want of space. The set is a few dozen bytes, which can wait in
  // the stream's buffer without an error, so the writer has to push them out before it answers.
  // The device does not exist on every system, hence the test for null.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full) {
    EXPECT_FALSE(set.WriteXsibin(full));
    std::fclose(full);
  }
}

TEST(AnimationSetTest, DamagedCachesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // How many node tracks the set holds after the refusal. It shows how far the reader got, since
    // a failed read does not empty the set.
    int tracksLeft;
  };
  std::vector<Case> cases;
  {
    Bytes b = Header(0, 0);
    cases.push_back({"version 0", b.bytes, 0});
  }
  {
    Bytes b = Header(3, 0);
    // This is the zero byte after "XSIBIN ". A comparison that stopped at the end of the string
    // would miss the change, so all eight bytes have to be compared.
    b.bytes[7] = 1;
    cases.push_back({"eighth magic byte", b.bytes, 0});
  }
  {
    // A name may have 59 bytes. The cache reader refuses a longer one, whereas the Softimage
    // reader cuts it and goes on.
    Bytes b = Header(3, 0, std::string(60, 'n'));
    cases.push_back({"set name of 60 bytes", b.bytes, 0});
  }
  {
    Bytes b = Header(3, 1);
    AppendTrack(b, 3, 1, std::string(60, 't'), {});
    cases.push_back({"track name of 60 bytes", b.bytes, 0});
  }
  {
    // Two tracks announced, one there: refused before any track is made.
    Bytes b = Header(3, 2);
    AppendTrack(b, 3, 1, "arm", {});
    cases.push_back({"track count", b.bytes, 0});
  }
  {
    Bytes b = Header(3, -1);
    cases.push_back({"negative track count", b.bytes, 0});
  }
  {
    // The first track is whole; the second ends inside its body: the first stays.
    Bytes b = Header(3, 2);
    AppendTrack(b, 3, 1, "arm", {});
    AppendTrack(b, 3, 2, "leg", {});
    // Drops the last channel's mode after the keys. The 316 bytes left would still hold two tracks
    // with empty names (2 * 157 = 314), so the announced count stays plausible and the failure
    // comes inside the second body.
    b.bytes.resize(b.bytes.size() - 4);
    // The count is 2 because the track whose body is cut is already in the set when its read
    // fails.
    cases.push_back({"cut body", b.bytes, 2});
  }
  {
    // Two key-shape tracks announced, one there: refused before any shape track is made.
    Bytes b = Header(4, 0);
    b.I32(2);
    AppendShapeTrack(b, 1, "face", 1);
    cases.push_back({"key-shape track count", b.bytes, 0});
  }
  {
    Bytes b = Header(4, 0);
    b.I32(1);
    AppendShapeTrack(b, 1, "face", -1);
    cases.push_back({"negative key shape count", b.bytes, 0});
  }
  for (const Case& c : cases) {
    CAnimationSet set;
    EXPECT_FALSE(set.ReadXsibin(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(set.GetTrackCount(), c.tracksLeft) << c.what;
    EXPECT_TRUE(set.shapeTracks.empty()) << c.what;
    // A refused cache leaves the state as it was, even when some tracks have been added, so the
    // state tells a caller not to use them.
    EXPECT_EQ(set.state, CAnimationSet::STATE_NOT_LOADED) << c.what;
  }
  CAnimationSet set;
  EXPECT_FALSE(set.ReadXsibin(nullptr, 0));
}

TEST(AnimationSetTest, KeyCountBeyondTheBytesIsRefusedBeforeTheKeysAreMade) {
  Bytes b = Header(3, 1);
  AppendTrack(b, 3, 1, "arm", {{1, 0}});
  // The translation x channel (the fourth) announces a million keys.
  const size_t countAt = b.bytes.size() - 8 - 6 * 12 - 12;
  b.bytes[countAt + 2] = 0x10;
  CAnimationSet set;
  EXPECT_FALSE(set.ReadXsibin(b.bytes.data(), b.bytes.size()));
  // The track joins the set before its channels are read, so it is still there after the refusal.
  ASSERT_EQ(set.GetTrackCount(), 1);
  EXPECT_EQ(set.GetTrack(0)->GetKeyCount(3), 0);
}

// ---------------------------------------------------------------------------------------------
// Softimage animation text

std::string Channel(const char* channel, int pre, int post, const char* keys) {
  // Writes the channel's header lines and appends the keys as given. The key text has to bring its
  // own KEYS line and end with a line break, or the next OWNER_ID would run into it.
  return std::string("FCURVE ") + channel + " 0\nPRE " + std::to_string(pre) + " POST " +
         std::to_string(post) + "\nDIM 1\nTYPE ANGLE\n" + keys;
}
// Value 0 at 0 s and 10 at 2 s, so a track that takes these keys ends at 2 s.
const char kTwoKeys[] =
    "KEYS 2\nTIME 0 VALUE 0\nINTERPOLATION LINEAR 0 0\nTIME 2 VALUE 10\nINTERPOLATION LINEAR 0 0\n";

// The name runs from after the first '-' to the first '.', and either mark may be absent.
// "MDL-a-b.c.d" gives "a-b": starting at the last '-' would give "b", stopping at the last '.'
// would give "a-b.c".
TEST(AnimationSetTest, HeaderNamesTheTracks) {
  struct Case {
    const char* line;
    const char* name;
    int32_t id;
  };
  const Case cases[] = {
      {"HIER_NAME MDL-being.1 3", "being", 3},
      {"HIER_NAME being.1 4", "being", 4},          // no '-'
      {"HIER_NAME MDL-being 5", "being", 5},        // no '.'
      {"HIER_NAME plain 6", "plain", 6},
      {"  HIER_NAME MDL-a-b.c.d 7", "a-b", 7},
  };
  for (const Case& c : cases) {
    CAnimationSet set;
    ASSERT_TRUE(set.ReadHrc(std::string(c.line) + "\nHIER_END\n")) << c.line;
    ASSERT_EQ(set.GetTrackCount(), 1) << c.line;
    EXPECT_STREQ(set.GetTrack(0)->name, c.name) << c.line;
    EXPECT_EQ(set.GetTrack(0)->id, c.id) << c.line;
    EXPECT_STREQ(set.name, c.name) << c.line;
  }
}

TEST(AnimationSetTest, LongHeaderNamesAreCutWithAWarning) {
  CAnimationSet set;
  // The warning goes to the error stream, which is captured around the read so that its text can
  // be checked. The read itself succeeds.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(set.ReadHrc("HIER_NAME MDL-" + std::string(80, 'x') + ".1 3\nHIER_END\n"));
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(set.GetTrackCount(), 1);
  EXPECT_EQ(std::string(set.GetTrack(0)->name), std::string(59, 'x'));
  EXPECT_NE(printed.find("cut to 59"), std::string::npos) << printed;
}

TEST(AnimationSetTest, HeaderWithoutEndOrTracksFails) {
  CAnimationSet set;
  EXPECT_FALSE(set.ReadHrc("HIER_NAME MDL-a.1 1\n"));
  // Without HIER_END the header counts as having no names at all, and names after HIER_END are not
  // counted.
  EXPECT_EQ(set.CountHierNames("HIER_NAME MDL-a.1 1\n"), 0);
  EXPECT_EQ(set.CountHierNames("HIER_NAME a 1\nHIER_NAME b 2\nHIER_END\nHIER_NAME c 3\n"), 2);
  CAnimationSet empty;
  ASSERT_TRUE(empty.ReadHrc("HIER_END\n"));
  EXPECT_STREQ(empty.name, "unnamed");
}

TEST(AnimationSetTest, ChannelsGoToTheTracksOfTheirOwners) {
  const std::string text = "HIER_NAME MDL-arm.1 3\nHIER_NAME MDL-leg.1 4\nHIER_END\n"
                           "OWNER_ID 4\n" + Channel("leg-rotz", 2, 3, kTwoKeys) +
                           "OWNER_ID 9\n"  // no such track: skipped
                           "OWNER_ID 3\n" + Channel("etrny", 3, 3, kTwoKeys);
  CAnimationSet set;
  // OWNER_ID chooses a track by its id, not by its place in the header: 4 is the second track. In
  // a channel name the part up to '-' is dropped, so "leg-rotz" is channel 2, and "etrny" is
  // channel 4.
  ASSERT_TRUE(set.ReadHrc(text));
  ASSERT_EQ(set.GetTrackCount(), 2);
  const CAnimationTrack* arm = set.GetTrack(0);
  const CAnimationTrack* leg = set.GetTrack(1);
  EXPECT_EQ(arm->GetKeyCount(4), 2);
  EXPECT_EQ(leg->GetKeyCount(2), 2);
  // The cycling rotation channel makes all three rotation channels cycle.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(leg->preMode[c], 2) << c;
  EXPECT_EQ(leg->postMode[0], 3);
  // The arm has no rotation channel in the text, so its rotation modes keep their default of 3.
  EXPECT_EQ(arm->preMode[0], 3);
  EXPECT_EQ(set.GetLength(), 2.0f);
}

TEST(AnimationSetTest, UnknownChannelFailsTheRead) {
  const std::string text = "HIER_NAME MDL-arm.1 3\nHIER_END\nOWNER_ID 3\n" +
                           Channel("twist", 0, 0, kTwoKeys);
  CAnimationSet set;
  EXPECT_FALSE(set.ReadHrc(text));
  // The tracks made from the header stay in the set after the failure, so a caller has to go by
  // the result and not by the track count.
  EXPECT_EQ(set.GetTrackCount(), 1);
}

TEST(AnimationSetTest, LoadsSoftimageTextThroughTheFileSystem) {
  const std::filesystem::path folder = test_support::UniqueTestFolder("dunvarrow-hrc");
  std::filesystem::create_directories(folder);
  // The file system object is shared by the whole program, so its mode is saved here and put back
  // at the end. The checks in between do not leave the function early, which lets the restore and
  // the removal of the folder run even when one fails.
  const bool gameMode = gFileSystem.IsGameMode();
  gFileSystem.SetGameMode(false);
  const std::string good = (folder / "wave.hrc").string();
  const std::string bad = (folder / "bad.hrc").string();
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before it is loaded.
  std::ofstream(good) << "HIER_NAME MDL-arm.1 3\nHIER_END\nOWNER_ID 3\n"
                      << Channel("rotx", 0, 0, kTwoKeys);
  std::ofstream(bad) << "HIER_NAME MDL-arm.1 3\nHIER_END\nOWNER_ID 3\n"
                     << Channel("twist", 0, 0, kTwoKeys);
  CAnimationSet loaded, failed, missing;
  EXPECT_TRUE(loaded.LoadHrc(good.c_str()));
  EXPECT_EQ(loaded.state, CAnimationSet::STATE_HRC);
  EXPECT_EQ(loaded.length, 2.0f);
  EXPECT_FALSE(failed.LoadHrc(bad.c_str()));
  // The state changes even though the channel was refused, so it does not tell success; the result
  // does. The length is left at its default, and a file that cannot be opened changes neither.
  EXPECT_EQ(failed.state, CAnimationSet::STATE_HRC);
  EXPECT_EQ(failed.length, 1.0f);
  EXPECT_FALSE(missing.LoadHrc((folder / "none.hrc").string().c_str()));
  EXPECT_EQ(missing.state, CAnimationSet::STATE_NOT_LOADED);
  gFileSystem.SetGameMode(gameMode);
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------
// Lookup, binding and bounds

CAnimationTrack* Add(CAnimationSet& set, const char* name, int32_t id, int32_t kind = 0) {
  // The set takes ownership of the track; the returned pointer is borrowed and is good for as long
  // as the set keeps the track.
  CAnimationTrack* track = set.AddTrack(std::make_unique<CAnimationTrack>(name, id));
  track->kind = kind;
  return track;
}

TEST(AnimationSetTest, FindTrackSkipsOtherKindsAndMatchesModelNames) {
  CAnimationSet set;
  Add(set, "arm", 1, CNamedValue::KIND_FROZEN);
  Add(set, "arm", 2);
  Add(set, "leg_2", 3);
  ASSERT_NE(set.FindTrack("arm"), nullptr);
  // The first "arm" is of the frozen kind, so the search by name goes on to the second. The search
  // by id below does find the frozen one.
  EXPECT_EQ(set.FindTrack("arm")->id, 2);
  EXPECT_EQ(set.FindTrack("MDL-arm")->id, 2);
  EXPECT_EQ(set.FindTrack("Arm"), nullptr);  // case counts
  // The track is called "leg_2": an ending that starts with '_' does not keep it from matching.
  EXPECT_EQ(set.FindTrack("leg")->id, 3);
  EXPECT_EQ(set.FindTrackById(1)->kind, CNamedValue::KIND_FROZEN);
  EXPECT_EQ(set.FindTrackById(9), nullptr);
  EXPECT_FALSE(set.HasKeysForNode("arm"));
  set.FindTrack("arm")->SetChannelKeys(7, {{1, 0}});
  EXPECT_TRUE(set.HasKeysForNode("arm"));
  EXPECT_FALSE(set.HasKeysForNode("tail"));
}

TEST(AnimationSetTest, SoftimageSetsMoveTheirTracksToTheNodes) {
  CMeshModel model;
  AddNode(model, "root", 0, 2);
  AddNode(model, "arm", 0, 0);
  AddNode(model, "leg", 0, 0);
  model.nodes[2].restMatrix.m[13] = 4;
  CAnimationSet set;
  set.state = CAnimationSet::STATE_HRC;
  Add(set, "other", 2);
  Add(set, "leg", 1);
  Add(set, "arm", 3);
  // For a Softimage set the track's index has to become the node's index. Node 1 is "arm", so the
  // track at index 2 changes places with "leg" at index 1, which also puts "leg" at its own node's
  // index 2.
  set.BindToModel(model);
  EXPECT_STREQ(set.GetTrack(0)->name, "other");  // no track for root: index 0 keeps its track
  EXPECT_STREQ(set.GetTrack(1)->name, "arm");
  EXPECT_STREQ(set.GetTrack(2)->name, "leg");
  // Binding also fills the constant pose from the node's rest matrix, whose element 13 is the y
  // translation.
  EXPECT_EQ(set.GetTrack(2)->constantPose.translation[1], 4);

  CAnimationSet binary;
  binary.state = CAnimationSet::STATE_BINARY;
  Add(binary, "leg", 1);
  Add(binary, "arm", 2);
  binary.BindToModel(model);
  // A set read from the binary form keeps its track order, although "leg" is node 2 of the model.
  EXPECT_STREQ(binary.GetTrack(0)->name, "leg");
}

// A Softimage model of one sub-object moving vectors (0, 0, 0) and (1, 0, 0), and a set whose
// track moves it 10 units along x in 1 s.
struct MovingModel {
  MovingModel() {
    model.kind = MESH_HIERARCHICAL;
    AddNode(model, "box", sHierarchyNode::KIND_SUBOBJECT, 0);
    model.nodes[0].vectorsEnd = 2;
    model.restVectors = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 1)};
    model.vectors = model.restVectors;
    // Keys are given as (value, time): 0 at 0 s and 10 at 1 s.
    Add(set, "box", 1)->SetChannelKeys(3, {{0, 0}, {10, 1}});
    pose.Init(1, -1, -1);
  }
  CMeshModel model;
  CAnimationSet set;
  sAnimPose pose;
};

TEST(AnimationSetTest, BoundsSampleThirtyPosesASecondUpToTheEnd) {
  MovingModel m;
  CBoundingBox box;
  m.set.ComputeBounds(m.model, box, m.pose);
  ASSERT_TRUE(box.IsValid());
  EXPECT_FLOAT_EQ(box.min.x, 0);
  EXPECT_NEAR(box.max.x, 1 + 10 * 29.0f / 30.0f, 1e-4);  // t = 29/30, not 1
  EXPECT_EQ(box.max.w, 1);

  // The number of samples is the length times 30, cut to a whole number: 0.02 * 30 = 0.6 gives
  // none. The set's length field decides this, not the keys, which still end at 1 s. With no
  // sample the box stays in its empty, invalid state.
  m.set.length = 0.02f;
  m.set.ComputeBounds(m.model, box, m.pose);
  EXPECT_FALSE(box.IsValid());
  EXPECT_EQ(box.min.x, FLT_MAX);
}

}  // namespace
