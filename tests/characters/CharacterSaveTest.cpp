// The character's and the weapon's saved items: the plain state record at its offsets, the
// references that come back as the loaded objects, the attack by its place in the list, and what
// an older or crafted save may and may not change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "characters/MovementModes.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "support/FileBytes.h"
#include "world/SavedWorld.h"
#include "world/manager/WorldChunkReferences.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"

namespace {

using namespace test_support;

// Checks what characters and weapons write to a save and take back from it, by three routes. Write
// and Read pass one object through a small file at Path; Craft fills that same file by hand for
// Read to take in; Saved stores and reloads the whole world, with Patch able to change a value in
// between. Payload and Record give the raw bytes to compare. Each route needs its steps in order:
// the file is written first, then inspected or altered, then read.
class CharacterSaveTest : public InventoryFixture {
 protected:
  // The base fixture goes first, since the sphere template is added to what it has set up. Tests
  // spawn their action spheres from this template.
  void SetUp() override {
    InventoryFixture::SetUp();
    Sphere = new CTestBoxTemplate(-1, "Sphere", nullptr);
    Sphere->SetDefaults();
    Sphere->Loaded = 1;
    Templates.PutTemplate(Sphere, -1);
  }
  // Removes the single-object file while the fixture still stands. A test that used just the
  // whole-world save has no such file; the failed remove is ignored.
  void TearDown() override {
    std::remove(Path.c_str());
    InventoryFixture::TearDown();
  }

  // One object's items alone, inside an "OBJ " chunk, written and read back in the same world;
  // references come back as the objects given, the rest as none.
  void Write(CBaseObject& o) {
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves this helper, not
    // the test that called it.
    CChunkFile out;
    out.References = &WorldChunkReferences();
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, Path.c_str()));
    out.BeginChunk("OBJ ");
    o.Serialize(out);
    out.EndChunk("OBJ ");
    ASSERT_TRUE(out.Close());
  }
  // Reads the file into an object that already exists, so any field the file does not mention
  // keeps the value it had before the call. Several tests preset a field for that reason.
  void Read(CBaseObject& o, std::initializer_list<CBaseObject*> loaded = {}) {
    CChunkFile in;
    in.References = &WorldChunkReferences();
    ASSERT_TRUE(in.Open(CChunkFile::MODE_READ, Path.c_str()));
    in.BeginChunk("OBJ ");
    o.Serialize(in);
    in.EndChunk("OBJ ");
    in.Close();
    // References are settled in a second step, after all items are read: the objects they may name
    // are listed first, then ResolveFixups matches them. An object left out of `loaded` comes back
    // as none even though it still exists in the world.
    for (CBaseObject* l : loaded) in.LoadedObjects.Add(l, true);
    in.ResolveFixups();
    in.ClearReferences();
  }
  // A crafted object chunk of the items `write` puts in it.
  template <class F>
  void Craft(F write) {
    // Writes the same "OBJ " frame as Write but without Serialize, so a test can store what an
    // object would not write itself, such as a record of 820 bytes or a negative place.
    CChunkFile out;
    out.References = &WorldChunkReferences();
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, Path.c_str()));
    out.BeginChunk("OBJ ");
    write(out);
    out.EndChunk("OBJ ");
    ASSERT_TRUE(out.Close());
  }
  // The payload of the first item of the tag in the file; empty when there is none.
  std::vector<uint8_t> Payload(const std::string& path, const char* tag) {
    const std::vector<uint8_t> bytes = FileBytes(path);
    // The bytes are searched as a string built from a range, so zeros in the file do not end it.
    // The search takes the first match of the tag's four characters, wherever they stand.
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(tag);
    if (at == std::string::npos) return {};
    // An item is its four-byte tag, a four-byte size and then the data. With the tag at 100 and a
    // size of 824, the size is read at 104 and the data runs from 108 up to 932.
    const uint32_t size = LoadU32(bytes.data() + at + 4);
    return std::vector<uint8_t>(bytes.begin() + long(at) + 8, bytes.begin() + long(at + 8 + size));
  }
  // Overwrites the first four data bytes of the first item with this tag in the world save. The
  // stored size is left as it is, so this suits items holding one 32-bit value, such as a
  // reference's id.
  void Patch(const char* tag, int32_t value) {
    std::vector<uint8_t> bytes = FileBytes(Saved.Path);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    StoreI32(bytes.data() + at + 8, value);
    WriteFileBytes(Saved.Path, bytes);
  }
  // The state record as bytes, taken straight from the object without a file. The buffer starts as
  // zeros, so gaps between fields compare equal from one character to another.
  static std::vector<uint8_t> Record(CBaseCharacterObject& c) {
    uint8_t bytes[CBaseCharacterObject::kStateRecordSize] = {};
    c.TransferStateRecord(bytes, false);
    return std::vector<uint8_t>(bytes, bytes + sizeof bytes);
  }
  // Null both when no object has the name and when the object is not a T, since dynamic_cast
  // passes null through.
  template <class T = CBaseObject>
  T* Find(const char* name) {
    return dynamic_cast<T*>(Manager->FindObjectByName(name));
  }

  CTestBoxTemplate* Sphere = nullptr;
  // The process id keeps test processes running side by side from writing to the same file.
  std::string Path = Sys_GetUserFolder() + "/character-save-" + std::to_string(getpid()) + ".chk";
  CSavedWorld Saved{"character-save"};
};

// Every field of the record gets a value of its own, derived from its offset; the record holds
// each at its offset and width, and zeros everywhere else: padding, the reserved bytes and the
// slots where the pointers once stood.
TEST_F(CharacterSaveTest, TheStateRecordHoldsEachFieldAtItsOffset) {
  CInventoryCharacter* c = MakeGuard();
  CInventoryCharacter* other = MakeGuard("other");
  // Real pointers are set here so that the zero check on the uncovered bytes means something: a
  // pointer copied into the record would show up there.
  c->CarriedCharacter = other;
  c->Carrier = other;
  for (auto& stimulus : c->StimulusRecords) stimulus.Source = other;

  enum eKind { FLAG, BYTE, INT, FLOAT, TIME, FLOATS };
  struct sField {
    int offset;
    eKind kind;
    void* field;
    int width;  // the bytes of FLOATS
  };
  // Offsets and widths are those of the saved format, not of the class in memory. Gaps are left
  // out on purpose, as bytes 17 to 19 after the flag at 16: whatever is not listed must be zero in
  // the file. A field added to the record needs a row here.
  std::vector<sField> fields = {
      {1, BYTE, &c->Dead, 1},
      {2, FLAG, &c->DialogOwnerEnabled, 1},
      {3, FLAG, &c->DialogPlayerEnabled, 1},
      {4, FLOATS, &c->PreviousPosition, 12},
      {16, FLAG, &c->DeathItemsCreated, 1},
      {20, INT, &c->CurrentMovementMode, 4},
      {24, INT, &c->MovementFlags, 4},
      {28, TIME, &c->CurrentMovementModeEndTime, 8},
      {36, TIME, &c->CurrentMovementModeStartTime, 8},
      {44, TIME, &c->CurrentMovementModePhaseTime, 8},
      {52, FLOATS, &c->CurrentMovementModeStartDir, 12},
      {64, FLOATS, &c->CurrentMovementModeEndDir, 12},
      {76, INT, &c->CurrentMovementDirection, 4},
      {80, INT, &c->CurrentMovementModeStage, 4},
      {84, INT, &c->ChangeAnimationsOff, 4},
      {88, FLOAT, &c->CurrentMovementModeStartHeight, 4},
      {92, FLOAT, &c->CurrentMovementModeEndHeight, 4},
      {96, INT, &c->CurrentActionMode, 4},
      {100, TIME, &c->CurrentActionModeStartTime, 8},
      {108, TIME, &c->CurrentActionModeEndTime, 8},
      {116, TIME, &c->CurrentActionModeSwitchTime, 8},
      {124, INT, &c->CurrentActionModePhase, 4},
      {128, INT, &c->CurrentActionModeFlags, 4},
      {132, INT, &c->CurrentActionModeRepetition, 4},
      {140, TIME, &c->TargettingEndTime, 8},
      {152, FLOAT, &c->LegsTwist, 4},
      {156, FLOAT, &c->CameraHeading, 4},
      {164, TIME, &c->LegsTurnStartTime, 8},
      {172, TIME, &c->LegsTurnEndTime, 8},
      {180, FLAG, &c->LegsTurning, 1},
      {184, FLOATS, &c->CurrentAcceleration, 12},
      {196, FLOATS, &c->StartPosition, 12},
      {208, FLOATS, &c->AdditionalVelocity, 12},
      {220, FLOATS, &c->CurrentVelocity, 12},
      {232, FLAG, &c->OnGround, 1},
      {233, FLAG, &c->GroundSnap, 1},
      {234, FLAG, &c->FallPending, 1},
      {236, FLOATS, c->GroundQuery, 16},
      {252, FLOAT, &c->DrawOffsetY, 4},
      {256, FLOATS, &c->GroundPlane, 16},
      {276, TIME, &c->FallTime, 8},
      {284, FLAG, &c->AtRest, 1},
      {288, INT, &c->AttackFlags, 4},
      {292, FLAG, &c->Hypnotised, 1},
      {293, FLAG, &c->Paralyzed, 1},
      {296, INT, &c->Crouching, 4},
      {300, FLAG, &c->Running, 1},
      {301, FLAG, &c->JumpEnabled, 1},
      {302, FLAG, &c->HitEnabled, 1},
      {303, FLAG, &c->HasAttention, 1},
      {304, INT, &c->DamageLook, 4},
      {308, TIME, &c->LastTimeSeenPlayer, 8},
      {316, TIME, &c->PlayerSeenEventTime, 8},
      {324, TIME, &c->NextObjectSightTime, 8},
      {332, FLAG, &c->AwareOfPlayer, 1},
      {336, FLOAT, &c->NoiseRangeMultiplier, 4},
      {340, FLAG, &c->InfiniteAmmo, 1},
      {344, INT, &c->MarkExtent, 4},
      {668, TIME, &c->LastTimeNotificated, 8},
      {676, FLOATS, &c->MapColor, 16},
      {692, INT, &c->ChannelRecords[0].Animation, 4},
      {696, INT, &c->ChannelRecords[1].Animation, 4},
      {700, INT, &c->ChannelRecords[0].WeaponCategory, 4},
      {704, INT, &c->ChannelRecords[1].WeaponCategory, 4},
      {708, INT, &c->IdleAnimationOverrideValue, 4},
      {712, INT, &c->AttackAnimationOverrideValue, 4},
      {720, FLAG, &c->AnimationMovementControllerOn, 1},
      {724, FLOATS, c->ControllerStartMatrix.m, 64},
      {792, INT, &c->CarriedValue, 4},
      {796, FLOATS, &c->CarriedOffset, 12},
      {808, FLOATS, &c->CarriedRotation, 12},
  };
  for (int i = 0; i < CBaseCharacterObject::kStimulusKinds; ++i) {
    auto& s = c->StimulusRecords[i];
    // Each stimulus takes 40 bytes: kind 5 starts at 348 + 200 = 548, with its position at 564 and
    // its value at 580. Bytes 28 to 31 and 36 to 39 of each are unlisted and so must be zero.
    // Eight kinds end at 668, where the next listed field starts.
    const int at = 348 + 40 * i;
    fields.push_back({at, TIME, &s.HeardTime, 8});
    fields.push_back({at + 8, TIME, &s.NotifiedTime, 8});
    fields.push_back({at + 16, FLOATS, &s.Position, 12});
    fields.push_back({at + 32, FLOAT, &s.Value, 4});
  }
  for (sField& f : fields) {
    switch (f.kind) {
      // Odd offsets and 300 become true, the rest false, so the neighbours at 232, 233 and 234
      // hold 0, 1, 0 and a shift by one byte is noticed.
      case FLAG:
        *static_cast<bool*>(f.field) = f.offset % 2 == 1 || f.offset == 300;
        break;
      // Neither 0 nor 1, so a byte squeezed through a bool on the way would not compare equal.
      case BYTE:
        *static_cast<uint8_t*>(f.field) = 0xa5;
        break;
      // The field at 20 gets 0x10014. The bit above the low 16 would be lost if the value were
      // stored as a short.
      case INT:
        *static_cast<int32_t*>(f.field) = 0x10000 + f.offset;
        break;
      case FLOAT:
        *static_cast<float*>(f.field) = float(f.offset) + 0.25f;
        break;
      // Both halves of the 64-bit time are filled: offset 28 gives 448 in the high half and 28 in
      // the low one, so losing or swapping a half shows.
      case TIME:
        *static_cast<CGameTime*>(f.field) = CGameTime((int64_t(f.offset) << 36) + f.offset);
        break;
      // Elements step by an eighth, so the three at offset 4 hold 4, 4.125 and 4.25 and cannot
      // trade places unnoticed.
      case FLOATS:
        for (int k = 0; k < f.width / 4; ++k)
          static_cast<float*>(f.field)[k] = float(f.offset) + float(k) / 8;
        break;
    }
    // The width is settled from the kind, so that the comparison and the coverage below agree;
    // just FLOATS rows rely on the width given in the table.
    f.width = f.kind == FLAG || f.kind == BYTE ? 1 : f.kind == TIME ? 8 : f.kind == FLOATS ? f.width : 4;
  }
  // This must follow the loop, which left 0x10014 in the mode. Reading replaces an unknown mode
  // with MM_RUN, and the two records would then differ.
  c->CurrentMovementMode = MM_CHANGE_END;  // a valid mode, so that reading keeps it

  Write(*c);
  const std::vector<uint8_t> record = Payload(Path, "bc_1");
  // The last listed field ends at 820, so the final four bytes belong to no field and are checked
  // for zero with the other gaps.
  ASSERT_EQ(record.size(), 824u);
  std::vector<bool> covered(record.size(), false);
  for (const sField& f : fields) {
    SCOPED_TRACE(f.offset);
    // The field pointers lead into the live character, so this compares with its present values,
    // including the mode changed after the loop.
    EXPECT_EQ(std::memcmp(record.data() + f.offset, f.field, size_t(f.width)), 0);
    for (int k = 0; k < f.width; ++k) covered[size_t(f.offset + k)] = true;
  }
  for (size_t i = 0; i < record.size(); ++i)
    if (!covered[i]) {
      EXPECT_EQ(record[i], 0) << "at " << i;
    }

  // Read back into a fresh character, every field comes back; the pointers are not taken.
  CInventoryCharacter* fresh = MakeGuard("fresh");
  // No loaded objects are given, so any reference in the file ends as none and the pointers
  // checked below stay null.
  Read(*fresh);
  EXPECT_EQ(Record(*fresh), Record(*c));
  EXPECT_EQ(fresh->CarriedCharacter, nullptr);
  EXPECT_EQ(fresh->Carrier, nullptr);
  EXPECT_EQ(fresh->StimulusRecords[3].Source, nullptr);
}

// The whole world saved and loaded: the guard's fields, its references and the weapon's come back
// as the loaded objects.
TEST_F(CharacterSaveTest, AFullySetCharacterAndWeaponRoundTrip) {
  CInventoryCharacter* guard = MakeGuard();
  CInventoryCharacter* rider = MakeGuard("rider");
  CInventoryCharacter* mount = MakeGuard("mount");
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 6);
  CBaseObject* chest = Make<CBaseObject>(Chest, "chest");
  CBaseObject* raft = Make<CBaseObject>(Chest, "raft");
  auto* near = static_cast<CTestBoxObject*>(Spawn(*Sphere, "near"));
  auto* far = static_cast<CTestBoxObject*>(Spawn(*Sphere, "far"));

  guard->CurrentWeapon = bow;
  guard->CurrentActionModeWeapon = bow;
  guard->CurrentActionModeWeaponTemplate = &Bow;
  guard->CurrentMovementModeObject = chest;
  guard->StashedWeapon = bow;
  guard->Platform = raft;
  guard->CarriedCharacter = rider;
  guard->Carrier = mount;
  guard->ActionSpheres[0] = near;
  guard->ActionSpheres[1] = far;
  // Sources alternate between the rider at even places and the chest at odd ones, so a reference
  // that lands one record off is caught.
  for (int i = 0; i < CBaseCharacterObject::kStimulusKinds; ++i)
    guard->StimulusRecords[i].Source = i % 2 ? chest : static_cast<CBaseObject*>(rider);
  guard->StimulusRecords[5].Position = CVector3(1, 2, 3);
  guard->StimulusRecords[5].Value = 7.5f;
  guard->IdleAnimationOverride = "lean";
  guard->AttackAnimationOverride = "swing";
  guard->DeathAnimationOverride = "fall";
  guard->CurrentMovementModeEndScript = "Guard:Arrived()";
  guard->CurrentMovementMode = MM_CLIMB;
  guard->CurrentActionMode = 7;
  // Too large for 32 bits, so a shortened time would not come back equal.
  guard->CurrentActionModeEndTime = CGameTime(int64_t(123456789012));
  guard->ControllerStartMatrix.m[13] = 42;
  guard->SetPlayerCharacter(true);
  CDamageModifier& poison = *guard->DamageModifiers[CDamageModifier::kPoison];
  poison.Value = 2.5f;
  poison.Active = 1;
  // The low half is zero here: a time cut to its low 32 bits would come back as 0.
  poison.EndTime = CGameTime(int64_t(99) << 32);
  bow->CurrentAmmo = quiver;
  bow->NeedReloadingOfType = &Quiver;
  // Copied before the save, so the comparison after loading does not touch the old guard. From the
  // load on, objects are looked up again by name.
  const std::vector<uint8_t> record = Record(*guard);

  Saved.Save(*Manager);
  Saved.Load(Manager);
  auto* g = Find<CBaseCharacterObject>("guard");
  auto* b = Find<CWeaponObject>("bow");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Record(*g), record);
  EXPECT_EQ(g->CurrentWeapon, b);
  EXPECT_EQ(g->CurrentActionModeWeapon, b);
  EXPECT_EQ(g->StashedWeapon, b);
  // Templates are compared by address: the loaded guard must point at the very template the
  // fixture holds, not at a copy.
  EXPECT_EQ(g->CurrentActionModeWeaponTemplate, &Bow);
  EXPECT_EQ(g->CurrentMovementModeObject, Find("chest"));
  EXPECT_EQ(g->Platform, Find("raft"));
  EXPECT_EQ(g->CarriedCharacter, Find("rider"));
  EXPECT_EQ(g->Carrier, Find("mount"));
  EXPECT_EQ(g->ActionSpheres[0], Find("near"));
  EXPECT_EQ(g->ActionSpheres[1], Find("far"));
  for (int i = 0; i < CBaseCharacterObject::kStimulusKinds; ++i)
    EXPECT_EQ(g->StimulusRecords[i].Source, Find(i % 2 ? "chest" : "rider")) << i;
  EXPECT_EQ(g->IdleAnimationOverride, "lean");
  EXPECT_EQ(g->AttackAnimationOverride, "swing");
  EXPECT_EQ(g->DeathAnimationOverride, "fall");
  EXPECT_EQ(g->CurrentMovementModeEndScript, "Guard:Arrived()");
  EXPECT_TRUE(Manager->IsOnCharactersList(g));
  EXPECT_TRUE(Manager->IsOnPlayerCharactersList(g));
  // The rider was never made a player, which shows that loading does not simply put every
  // character on the players' list.
  EXPECT_FALSE(Manager->IsOnPlayerCharactersList(Find<CBaseCharacterObject>("rider")));
  const CDamageModifier& p = *g->DamageModifiers[CDamageModifier::kPoison];
  EXPECT_FLOAT_EQ(p.Value, 2.5f);
  EXPECT_EQ(p.Active, 1);
  EXPECT_EQ(p.EndTime.Value, int64_t(99) << 32);
  EXPECT_EQ(b->CurrentAmmo, Find("quiver"));
  EXPECT_EQ(b->NeedReloadingOfType, &Quiver);
}

// A reference read from a save names whatever object had the id: one of another kind than the
// field's is dropped once the save is read, and one to an object that was not saved gives none.
TEST_F(CharacterSaveTest, AReferenceToTheWrongKindOrAnUnsavedObjectBecomesNone) {
  CInventoryCharacter* guard = MakeGuard();
  CInventoryCharacter* rider = MakeGuard("rider");
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 6);
  CBaseObject* chest = Make<CBaseObject>(Chest, "chest");
  guard->CarriedCharacter = rider;
  guard->CurrentWeapon = bow;
  bow->CurrentAmmo = quiver;
  Saved.Save(*Manager);
  // The chest is saved too, so its id does lead to an object; it is the check of the kind that
  // must turn these two references into none.
  Patch("CcCh", int32_t(chest->id));
  Patch("CuAm", int32_t(chest->id));
  Patch("CuWe", 987654);  // no object has it
  Saved.Load(Manager);
  auto* g = Find<CBaseCharacterObject>("guard");
  auto* b = Find<CWeaponObject>("bow");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g->CarriedCharacter, nullptr);
  EXPECT_EQ(b->CurrentAmmo, nullptr);
  EXPECT_EQ(g->CurrentWeapon, nullptr);
}

// The attack by its place in the Attacks list: the first comes back as the first; a place the
// list no longer reaches, and none, leave the field alone.
TEST_F(CharacterSaveTest, TheAttackComesBackByItsPlaceInTheList) {
  auto* first = new CCombatEffect;
  auto* second = new CCombatEffect;
  Manager->AddObjectToAttacksList(first);
  Manager->AddObjectToAttacksList(second);
  CInventoryCharacter* guard = MakeGuard();
  CInventoryCharacter* loaded = MakeGuard("loaded");

  guard->CurrentActionModeAttack = first;
  Write(*guard);
  // Places count from 0, so the first attack is stored as 0, a value that must not be mistaken for
  // no attack.
  EXPECT_EQ(LoadI32(Payload(Path, "a:CE").data()), 0);
  Read(*loaded);
  EXPECT_EQ(loaded->CurrentActionModeAttack, first);

  guard->CurrentActionModeAttack = second;
  Write(*guard);
  // The file holds place 1, but the list now has one entry, so the place lies just past its end.
  Manager->RemoveObjectFromAttacksList(second);
  loaded->CurrentActionModeAttack = nullptr;
  Read(*loaded);
  EXPECT_EQ(loaded->CurrentActionModeAttack, nullptr) << "the list is shorter now";
  Manager->AddObjectToAttacksList(second);

  for (int32_t saved : {-1, -7}) {
    Craft([&](CChunkFile& f) { f.ItemI32("a:CE", &saved); });
    // Preset to an attack so that "left alone" can be told from "cleared": a negative place must
    // neither be looked up nor reset the field.
    loaded->CurrentActionModeAttack = second;
    Read(*loaded);
    EXPECT_EQ(loaded->CurrentActionModeAttack, second) << saved;
  }
}

// The last item taken is forgotten before saving; only two spheres are read whatever the count.
TEST_F(CharacterSaveTest, TheTakenItemIsNotSavedAndOnlyTwoSpheresAreRead) {
  CInventoryCharacter* guard = MakeGuard();
  guard->LastTakenItem = Make<CItemObject>(Flask, "flask", guard);
  // Writing changes the object here: Serialize clears LastTakenItem, and the reference in the file
  // is -1, for no object.
  Write(*guard);
  EXPECT_EQ(guard->LastTakenItem, nullptr);
  EXPECT_EQ(LoadI32(Payload(Path, "m:II").data()), -1);

  auto* a = static_cast<CTestBoxObject*>(Spawn(*Sphere, "a"));
  auto* b = static_cast<CTestBoxObject*>(Spawn(*Sphere, "b"));
  auto* c = static_cast<CTestBoxObject*>(Spawn(*Sphere, "c"));
  Craft([&](CChunkFile& f) {
    // One more sphere than ActionSpheres has places for. The third must be passed over without a
    // write past the array and without a line in the log.
    uint32_t count = 3;
    f.BeginCountedChunk("ASph", &count);
    for (CTestBoxObject* sphere : {a, b, c}) f.ItemObjectRef("aSph", &sphere);
    f.EndChunk("ASph");
  });
  CInventoryCharacter* loaded = MakeGuard("loaded");
  // Lines() also empties the log, so the check after the read sees only what the read itself
  // reported.
  Lines();
  // All three spheres are offered, so the third is not dropped merely for want of an object to
  // resolve to.
  Read(*loaded, {a, b, c});
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(loaded->ActionSpheres[0], a);
  EXPECT_EQ(loaded->ActionSpheres[1], b);
}

// An older save without the items leaves the fields as constructed; an item of the wrong size is
// refused with a line; values that index tables are checked.
TEST_F(CharacterSaveTest, MissingWrongSizedAndOutOfRangeItemsLeaveTheFieldsSound) {
  CInventoryCharacter* fresh = MakeGuard("fresh");
  CInventoryCharacter* loaded = MakeGuard("loaded");
  const std::vector<uint8_t> constructed = Record(*fresh);
  Craft([](CChunkFile& f) {
    // Four bytes short of 824. The leading ones would land in Dead at offset 1 and the two dialog
    // flags after it, so a record taken in part would differ from the constructed one.
    uint8_t shortRecord[820] = {1, 1, 1, 1};
    f.Item("bc_1", shortRecord, int(sizeof shortRecord));
  });
  Lines();
  Read(*loaded);
  EXPECT_EQ(Record(*loaded), constructed);
  EXPECT_EQ(loaded->CurrentWeapon, nullptr);
  EXPECT_EQ(loaded->IdleAnimationOverride, "");
  EXPECT_EQ(CountLines("Chunk item \"bc_1\" of 820 bytes does not fill its 824-byte place"), 1);

  // The values just outside the accepted range on either side; MM_CHANGE_END itself is kept, as
  // the record test relies on.
  for (int32_t mode : {-1, MM_CHANGE_END + 1}) {
    fresh->CurrentMovementMode = mode;
    Write(*fresh);
    // Preset to a valid mode other than MM_RUN, so the run found afterwards can come only from the
    // read.
    loaded->CurrentMovementMode = MM_CLIMB;
    Lines();
    Read(*loaded);
    EXPECT_EQ(loaded->CurrentMovementMode, MM_RUN) << mode;
    // The line names "fresh" although `loaded` is being read: the name comes from the save and is
    // already in place when the mode is checked.
    EXPECT_EQ(CountLines("fresh: the saved movement mode " + std::to_string(mode) +
                         " is unknown; it runs instead"),
              1);
  }
}

// A weapon whose module ran out waits for that kind by name, and reloads from it after loading;
// a name no longer known, or one of another kind of template, gives none.
TEST_F(CharacterSaveTest, TheKindToReloadTravelsByName) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  // A single shot: using it empties the quiver and leaves the bow waiting for that kind. The spare
  // is made after that, so the bow is still waiting when it is saved.
  MakeModule(Quiver, "quiver", guard, 1);
  ASSERT_TRUE(bow->ReloadAmmo("B", nullptr, false, false));
  int count = 1;
  ASSERT_TRUE(bow->ConsumeAmmo(count, guard));
  ASSERT_EQ(bow->NeedReloadingOfType, &Quiver);
  MakeModule(Quiver, "spare", guard, 4);

  Write(*bow);
  // A byte of 1 says that a kind is awaited; its template's name follows as an item of its own,
  // stored with the closing zero, six bytes for "Bolts".
  EXPECT_EQ(Payload(Path, "?NRT"), std::vector<uint8_t>{1});
  const std::vector<uint8_t> name = Payload(Path, "NRTT");
  EXPECT_EQ(std::string(name.begin(), name.end()), std::string("Bolts") + '\0');

  Saved.Save(*Manager);
  Saved.Load(Manager);
  auto* b = Find<CWeaponObject>("bow");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->NeedReloadingOfType, &Quiver);
  EXPECT_EQ(b->CurrentAmmo, nullptr);
  // Reloads by the kind that came back rather than by an ammo name, and finds the spare, the one
  // with shots left.
  ASSERT_TRUE(b->ReloadAmmo(nullptr, b->NeedReloadingOfType, false, false));
  EXPECT_EQ(b->CurrentAmmo, Find("spare"));

  for (const char* saved : {"Nothing", "Crossbow"}) {
    Craft([&](CChunkFile& f) {
      uint8_t yes = 1;
      f.Item("?NRT", &yes, 1);
      char text[32];
      std::snprintf(text, sizeof text, "%s", saved);
      f.ItemString("NRTT", text);
    });
    // Preset so that a null afterwards proves the unusable name cleared the field, unlike an
    // absent item, which leaves it alone.
    b->NeedReloadingOfType = &Quiver;
    Read(*b);
    EXPECT_EQ(b->NeedReloadingOfType, nullptr) << saved;
  }
  // Without the byte, the field stays as constructed.
  Craft([](CChunkFile&) {});
  auto* fresh = Make<CWeaponObject>(Bow, "fresh");
  Read(*fresh);
  EXPECT_EQ(fresh->NeedReloadingOfType, nullptr);
}

}  // namespace
