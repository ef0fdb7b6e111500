// The world's items of a saved game: object, pair, value-cell, template and dictionary
// references with their fix-ups, the timed events' "SCRT" content and the templates' "TPLS".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TemplateFilesFixture.h"
#include "WorldFixture.h"
#include "support/FileBytes.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "mesh/animation/EventNames.h"
#include "platform/Platform.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

constexpr int64_t kSecond = 1000000000;

std::string ScratchPath() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  return Sys_GetUserFolder() + "/saved-items-" + info->name() + "-" + std::to_string(getpid()) +
         ".chk";
}

using test_support::FileBytes;

// A chunk file on a scratch path with the world's references; written whole, then read.
class SavedFile {
 public:
  SavedFile() : Path(ScratchPath()) {}
  ~SavedFile() { std::remove(Path.c_str()); }
  CChunkFile& Open(int mode, int32_t idLimit) {
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    EXPECT_TRUE(File.Open(mode, Path.c_str()));
    File.IdLimit = idLimit;
    return File;
  }
  std::vector<uint8_t> Bytes() const { return FileBytes(Path); }

  std::string Path;
  CChunkFile File;
};

class SavedItemsTest : public test_support::WorldFixture {
 protected:
  void TearDown() override {
    gTimedEventManager.Clear();
    WorldFixture::TearDown();
  }
  CBaseObject* MakeWithId(CBaseTemplate& t, uint32_t id, const char* name = "") {
    CBaseObject* object = Make(t);
    object->SetID(id);
    std::snprintf(object->Name, sizeof object->Name, "%s", name);
    return object;
  }
  eventtype Event(const char* name) { return eventtype{GetEventCode(name), 0}; }

  SavedFile Saved;
};

// Ids become the loaded objects with those ids (the later of two wins); none, an id at or above
// the limit, and an id no loaded object has become null.
TEST_F(SavedItemsTest, ReferencesResolveToTheLoadedObjectsOrNull) {
  CBaseObject* a = MakeWithId(Box, 5);
  CBaseObject* b = MakeWithId(Box, 9);
  CBaseObject* high = MakeWithId(Box, 12);
  CBaseObject* unsaved = MakeWithId(Box, 7);
  CBaseObject* none = nullptr;
  int32_t number = 77;
  sEValue cellA = sEValue::FromObject(a, nullptr);
  sEValue cellHigh = sEValue::FromObject(high, nullptr);
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  out.ItemObjectRef("none", &none).ItemObjectRef("aaaa", &a).ItemObjectRef("high", &high);
  out.ItemObjectRef("uns ", &unsaved).ItemObjectRefPair("pair", &b, &number);
  out.ItemEValue("celA", &cellA).ItemEValue("celH", &cellHigh);
  ASSERT_TRUE(out.Close());

  // The reloaded world: two objects with id 5, one with id 9; nothing with id 7.
  CBaseObject* first5 = MakeWithId(Crate, 5);
  CBaseObject* later5 = MakeWithId(Crate, 5);
  CBaseObject* new9 = MakeWithId(Crate, 9);
  CBaseObject* dummy = Root();
  CBaseObject *readNone = dummy, *readA = dummy, *readHigh = dummy, *readUnsaved = dummy;
  CBaseObject* readPair = dummy;
  int32_t readNumber = 0;
  sEValue readCellA = sEValue::FromNumber(1), readCellHigh = sEValue::FromNumber(1);
  CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
  in.ItemObjectRef("none", &readNone).ItemObjectRef("aaaa", &readA);
  in.ItemObjectRef("high", &readHigh).ItemObjectRef("uns ", &readUnsaved);
  in.ItemObjectRefPair("pair", &readPair, &readNumber);
  in.ItemEValue("celA", &readCellA).ItemEValue("celH", &readCellHigh);
  in.Close();
  EXPECT_EQ(readNumber, 77) << "the int is read at once";
  EXPECT_EQ(readPair, dummy) << "pointers wait for the fix-ups";
  for (CBaseObject* loaded : {first5, later5, new9}) in.LoadedObjects.Add(loaded);
  in.ResolveFixups();

  EXPECT_EQ(readNone, nullptr);
  EXPECT_EQ(readA, later5);
  EXPECT_EQ(readHigh, nullptr);
  EXPECT_EQ(readUnsaved, nullptr);
  EXPECT_EQ(readPair, new9);
  EXPECT_EQ(readCellA.GetObject(), later5);
  EXPECT_EQ(readCellHigh.kind, sEValue::KIND_UNSET);
  EXPECT_EQ(in.Fixups.count, 0);
}

// An empty cell is its 4-byte kind, a number 8 bytes; numbers and constants come back as they
// were, an empty cell empties what it is read into.
TEST_F(SavedItemsTest, ValueCellsKeepTheirSizesAndNumbers) {
  sEValue empty, number = sEValue::FromNumber(2.5f), constant = sEValue::FromNumber(-4);
  constant.kind = sEValue::KIND_CONSTANT;
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  out.ItemEValue("empt", &empty).ItemEValue("numb", &number).ItemEValue("cons", &constant);
  ASSERT_TRUE(out.Close());
  const std::vector<uint8_t> bytes = Saved.Bytes();
  ASSERT_EQ(bytes.size(), 12u + 16 + 16);
  EXPECT_EQ(LoadU32(bytes.data() + 4), 4u);
  EXPECT_EQ(LoadI32(bytes.data() + 8), sEValue::KIND_UNSET);
  EXPECT_EQ(LoadU32(bytes.data() + 16), 8u);
  EXPECT_EQ(LoadI32(bytes.data() + 20), sEValue::KIND_NUMBER);
  EXPECT_EQ(LoadF32(bytes.data() + 24), 2.5f);

  sEValue readEmpty = sEValue::FromNumber(9), readNumber, readConstant;
  CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
  in.ItemEValue("empt", &readEmpty).ItemEValue("numb", &readNumber).ItemEValue("cons", &readConstant);
  in.Close();
  EXPECT_EQ(readEmpty.kind, sEValue::KIND_UNSET);
  EXPECT_EQ(readNumber.kind, sEValue::KIND_NUMBER);
  EXPECT_EQ(readNumber.number, 2.5f);
  EXPECT_EQ(readConstant.kind, sEValue::KIND_CONSTANT);
  EXPECT_EQ(readConstant.number, -4.0f);
}

// Names are interned again on reading: one text gives one index, the empty text and blanks 0.
TEST_F(SavedItemsTest, DictionaryTextsAreInternedAgain) {
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  int32_t knock = GetEventCode("SAVED-KNOCK");
  out.ItemDictString("ev1 ", &knock).ItemDictString("ev2 ", &knock);
  out.ItemString("ev3 ", const_cast<char*>(""), 1).ItemString("ev4 ", const_cast<char*>("   "), 4);
  ASSERT_TRUE(out.Close());
  int32_t first = -1, second = 3, empty = 3, blanks = 3;
  CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
  in.ItemDictString("ev1 ", &first).ItemDictString("ev2 ", &second);
  in.ItemDictString("ev3 ", &empty).ItemDictString("ev4 ", &blanks);
  in.Close();
  EXPECT_EQ(first, knock);
  EXPECT_EQ(second, knock);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(blanks, 0);

  const int32_t uses = gEventNames.GetUseCount(knock);
  gEventNames.AddRef(knock);
  EXPECT_EQ(gEventNames.GetUseCount(knock), uses + 1);
  const int32_t noneUses = gEventNames.GetUseCount(0);
  gEventNames.AddRef(0);
  EXPECT_EQ(gEventNames.GetUseCount(0), noneUses);
}

// A template travels by name: a name no longer registered, or no item at all, reads as null.
TEST_F(SavedItemsTest, TemplateReferencesReadNullForNamesNoLongerRegistered) {
  CBaseTemplate* box = &Box;
  CBaseTemplate* gone = &Keep(new test_support::CFakeTemplate("Gone"));
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  out.ItemTemplateRef("tpl1", &box).ItemTemplateRef("tpl2", &gone);
  ASSERT_TRUE(out.Close());
  Templates.DeleteTemplate(gone->SlotIndex);

  CBaseTemplate *readBox = nullptr, *readGone = &Crate, *readMissing = &Crate;
  CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
  in.ItemTemplateRef("tpl1", &readBox).ItemTemplateRef("tpl2", &readGone);
  in.ItemTemplateRef("tpl3", &readMissing);
  in.Close();
  EXPECT_EQ(readBox, &Box);
  EXPECT_EQ(readGone, nullptr);
  EXPECT_EQ(readMissing, nullptr);
}

// Without the world's references the reading kinds 6 and 8 say so and leave their variables.
TEST_F(SavedItemsTest, CellsAndNamesNeedTheWorldsReferences) {
  sEValue number = sEValue::FromNumber(3);
  int32_t knock = GetEventCode("SAVED-KNOCK");
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  out.ItemEValue("cell", &number).ItemDictString("name", &knock);
  ASSERT_TRUE(out.Close());
  Saved.File.References = nullptr;
  ASSERT_TRUE(Saved.File.Open(CChunkFile::MODE_READ, Saved.Path.c_str()));
  sEValue cell = sEValue::FromNumber(8);
  int32_t name = 5;
  testing::internal::CaptureStderr();
  Saved.File.ItemEValue("cell", &cell).ItemDictString("name", &name);
  const std::string log = testing::internal::GetCapturedStderr();
  Saved.File.Close();
  EXPECT_EQ(cell.number, 8.0f);
  EXPECT_EQ(name, 5);
  EXPECT_NE(log.find("cannot be read here"), std::string::npos) << log;
}

// Three ticks: a "Tick" payload starting with 3 and three "elem" chunks; read back in order, both
// "Para" items in the right fields, and a target that did not come back is none.
TEST_F(SavedItemsTest, TimedEventsSaveAsCountedElementsAndReloadInOrder) {
  CBaseObject* door = MakeWithId(Box, 3, "door");
  CBaseObject* key = MakeWithId(Box, 4, "key");
  CTimedEventManager& events = gTimedEventManager;
  events.SavedWord = 6;
  events.AddDelayedCall(door, CGameTime(1 * kSecond), "open()", 1, 2.5f);
  events.AddEvent(door, CGameTime(2 * kSecond), Event("SAVED-KNOCK"), sEValue::FromObject(key, nullptr),
                  sEValue::FromNumber(4.5f), 0, 0.25f);
  events.AddEvent(key, CGameTime(3 * kSecond), Event("SAVED-DROP"), sEValue::FromObject(door, nullptr),
                  sEValue(), 1, 0.5f);
  events.Ticks[1]->targetWord = 42;
  CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
  out.BeginChunk("SCRT");
  events.SaveLoad(out);
  out.EndChunk("SCRT");
  ASSERT_TRUE(out.Close());

  // SCRT { Slep, Tick { 3, elem, elem, elem } }
  const std::vector<uint8_t> bytes = Saved.Bytes();
  ASSERT_GE(bytes.size(), 36u);
  ASSERT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 24), "Tick");
  EXPECT_EQ(LoadU32(bytes.data() + 28), 3u);
  size_t at = 32;
  for (int i = 0; i < 3; i++) {
    ASSERT_LE(at + 8, bytes.size());
    EXPECT_EQ(std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4), "elem");
    at += 8 + LoadU32(bytes.data() + at + 4);
  }
  EXPECT_EQ(at, bytes.size());

  events.Clear();
  events.SavedWord = 0;
  CBaseObject* newDoor = MakeWithId(Crate, 3, "door2");
  CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
  in.BeginChunk("SCRT");
  events.SaveLoad(in);
  in.EndChunk("SCRT");
  in.Close();
  in.LoadedObjects.Add(newDoor);  // the key did not come back
  in.ResolveFixups();

  EXPECT_EQ(events.SavedWord, 6);
  ASSERT_EQ(events.Ticks.count, 3);
  const sTimedScriptEvent& call = *events.Ticks[0];
  EXPECT_EQ(call.target, newDoor);
  EXPECT_EQ(call.due, CGameTime(1 * kSecond));
  EXPECT_EQ(call.event.code, gEventLuaCall);
  EXPECT_EQ(call.script, "open()");
  EXPECT_EQ(call.repeat, 1);
  EXPECT_EQ(call.period, 2.5f);
  EXPECT_EQ(call.source.GetObject(), newDoor);
  const sTimedScriptEvent& knock = *events.Ticks[1];
  EXPECT_EQ(knock.event.code, GetEventCode("SAVED-KNOCK"));
  EXPECT_EQ(knock.targetWord, 42);
  EXPECT_TRUE(knock.script.empty());
  EXPECT_EQ(knock.source.kind, sEValue::KIND_UNSET) << "the key did not come back";
  EXPECT_EQ(knock.object.number, 4.5f);
  EXPECT_EQ(knock.repeat, 0);
  EXPECT_EQ(knock.period, 0.25f);
  EXPECT_EQ(events.Ticks[2]->target, nullptr);
  EXPECT_EQ(events.Ticks[2]->source.GetObject(), newDoor);
}

// A tick record copied and the copy destroyed: the original keeps its script text.
TEST_F(SavedItemsTest, DestroyingACopiedTickLeavesTheOriginalsScript) {
  sTimedScriptEvent original("open()");
  { sTimedScriptEvent copy = original; }
  EXPECT_EQ(original.script, "open()");
  EXPECT_EQ(original.event.code, gEventLuaCall);
}

// Written by hand: a "Tick" count and what follows it in its payload.
std::vector<uint8_t> TickChunk(uint32_t count, const std::vector<uint8_t>& elements) {
  std::vector<uint8_t> bytes = {'S', 'C', 'R', 'T', 0, 0, 0, 0, 'T', 'i', 'c', 'k', 0, 0, 0, 0};
  uint8_t word[4];
  StoreU32(word, count);
  bytes.insert(bytes.end(), word, word + 4);
  bytes.insert(bytes.end(), elements.begin(), elements.end());
  StoreU32(bytes.data() + 4, uint32_t(bytes.size() - 8));
  StoreU32(bytes.data() + 12, uint32_t(bytes.size() - 16));
  return bytes;
}

// A count beyond the "elem" chunks the payload can hold makes no ticks; a count beyond the chunks
// there are leaves the rest empty instead of reading the first one again.
TEST_F(SavedItemsTest, TickCountsAreBoundedByTheirElements) {
  struct Case {
    uint32_t count;
    std::vector<uint8_t> elements;
    int ticks;
  };
  // One "elem" holding an "Evn2" item (12 bytes), so its 20 bytes could hold two headers.
  const std::vector<uint8_t> element = {'e', 'l', 'e', 'm', 12, 0, 0, 0, 'E', 'v', 'n', '2',
                                        4,   0,   0,   0,   7, 0, 0, 0};
  for (const Case& c : {Case{5, {'e', 'l', 'e', 'm', 0, 0, 0, 0}, 0}, Case{2, element, 2}}) {
    const std::vector<uint8_t> bytes = TickChunk(c.count, c.elements);
    std::FILE* file = std::fopen(Saved.Path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    gTimedEventManager.Clear();
    CChunkFile& in = Saved.Open(CChunkFile::MODE_READ, 10);
    testing::internal::CaptureStderr();
    in.BeginChunk("SCRT");
    gTimedEventManager.SaveLoad(in);
    in.EndChunk("SCRT");
    testing::internal::GetCapturedStderr();
    in.Close();
    ASSERT_EQ(gTimedEventManager.Ticks.count, c.ticks) << c.count;
    if (c.ticks == 2) {
      EXPECT_EQ(gTimedEventManager.Ticks[0]->event.word, 7);
      EXPECT_EQ(gTimedEventManager.Ticks[1]->event.word, 0) << "the first element read twice";
    }
  }
}

// "TPLS" lists the loaded, non-temporary templates in use, in slot order; none gives count 0.
TEST_F(SavedItemsTest, UsedTemplatesAreListedInSlotOrder) {
  auto written = [&]() {
    CChunkFile& out = Saved.Open(CChunkFile::MODE_WRITE, 10);
    Templates.SaveUsedTemplates(out);
    EXPECT_TRUE(out.Close());
    std::vector<std::string> names;
    const std::vector<uint8_t> bytes = Saved.Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TPLS");
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + LoadU32(bytes.data() + at + 4))
      names.push_back(reinterpret_cast<const char*>(bytes.data() + at + 8));
    EXPECT_EQ(LoadU32(bytes.data() + 8), names.size());
    return names;
  };
  Root()->BindTemplate(nullptr);  // no object uses any template
  EXPECT_EQ(written(), std::vector<std::string>{});
  Make(Crate);
  Make(Box);
  Make(Crate);
  EXPECT_EQ(written(), (std::vector<std::string>{"Box", "Crate"}));
  Root()->BindTemplate(&NullTemplate);
  EXPECT_EQ(written(), (std::vector<std::string>{"Null", "Box", "Crate"}));
}

class SavedTemplatesTest : public test_support::TemplateFilesTest {};

// Reading "TPLS" loads every template it names, so the objects read next find them ready.
TEST_F(SavedTemplatesTest, AReloadedTemplateListLoadsItsTemplates) {
  Write("templates\\crate.tmpdata", Header(2, "Crate") + "  end-variables\n");
  const int slot = Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), false);
  ASSERT_GE(slot, 0);
  ASSERT_FALSE(Registry.GetSlot(slot)->IsTemplate());
  SavedFile saved;
  CChunkFile& out = saved.Open(CChunkFile::MODE_WRITE, 10);
  uint32_t count = 1;
  out.BeginCountedChunk("TPLS", &count).ItemString("tpl=", const_cast<char*>("Crate"), 6);
  out.EndChunk("TPLS");
  ASSERT_TRUE(out.Close());
  CChunkFile& in = saved.Open(CChunkFile::MODE_READ, 10);
  Printed([&] { Registry.SaveUsedTemplates(in); });
  in.Close();
  ASSERT_TRUE(Registry.GetSlot(slot)->IsTemplate());
  EXPECT_TRUE(static_cast<CBaseTemplate*>(Registry.GetSlot(slot))->Loaded);
}

}  // namespace
