// Deferred requests: the table's bound, the queue operations' messages, the start-up of created
// and duplicated objects in order, failures, and scripts that delete objects during start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldScriptFixture.h"

namespace {

using test_support::CFakeTemplate;
using test_support::CProbeTemplate;
using test_support::gLife;
using test_support::NameForScripts;

// Each test queues requests on the manager and then runs them with ProcessRequests. Script events,
// status changes, callbacks and PostInit all append to gLife, so one vector shows their order
// across Lua and C++. Lines holds the messages printed since it was last taken. Tests clear or
// take these records between steps, because they compare whole contents.
class ObjectRequestsTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gLua.DoString(
        "Probe = {}"
        " function Probe:GameStart() end"
        " function Probe:OnInit() Record(self.Name .. ' OnInit') end"
        " function Probe:OnInitLevel() Record(self.Name .. ' OnInitLevel') end"
        " function Probe:OnLevelReloaded() Record(self.Name .. ' OnLevelReloaded') end"
        " function Probe:OnDelete() Record(self.Name .. ' OnDelete') end");
    // Messages printed during set-up are dropped here, so that tests can compare Lines exactly.
    TakeLines();
  }

  // Counts the table's entries that are not FREE, independently of BusyWord, so a test can check
  // that processing brought both back to zero.
  int PendingEntries() const {
    int n = 0;
    for (int i = 0; i < CObjectManager::kRequestCount; ++i)
      n += Manager->GetRequest(i).kind != sObjectRequest::FREE;
    return n;
  }

  CFakeTemplate& Crate = Keep(new CFakeTemplate("Crate"));
  CProbeTemplate& Probe = Keep(new CProbeTemplate("Probe"));
  // Objects of Plain stay off the update list, which the duplication test relies on.
  CProbeTemplate& Plain = Keep(new CProbeTemplate("Plain", nullptr));
};

void RecordCallback(CBaseObject* object, sThreadMessage& parameters) {
  // The callback runs before the script events: the name the scripts record is given here.
  std::snprintf(object->Name, sizeof object->Name, "New");
  NameForScripts(object);
  // The two reads are separate statements because the order of calls within one expression is not
  // fixed, and each GetInt moves the read position.
  const int32_t first = parameters.GetInt();
  const int32_t second = parameters.GetInt();
  gLife.push_back("callback " + std::to_string(first) + " " + std::to_string(second));
}

TEST_F(ObjectRequestsTest, ACreatedObjectStartsInOrderAndGetsPostInitOnce) {
  sThreadMessage parameters;
  parameters.PutInt(7);
  parameters.PutInt(-3);
  parameters.GetInt();  // the requester's read position does not travel with the copy
  // The first integer has already been read from the requester's message, yet the callback must
  // still see 7 and then -3.
  Manager->QueueCreateObject(&Probe, RecordCallback, &parameters);
  EXPECT_EQ(Manager->BusyWord, 1);
  Manager->ProcessRequests(CGameTime(100));

  // Statuses before the callback are recorded under the template-made name.
  const std::string made = std::string("Probe-");
  // Five statuses from -3 to 1, the callback, three script events, status 2 and PostInit make
  // eleven entries.
  ASSERT_EQ(gLife.size(), 11u);
  // The name is cut off at the first space, since only the part after it is known in advance.
  // Entry 0 must be status -3 and entry 4 status 1.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(gLife[i].substr(gLife[i].find(' ')), " status " + std::to_string(i - 3));
  const std::vector<std::string> rest(gLife.begin() + 5, gLife.end());
  const std::vector<std::string> expected = {
      "callback 7 -3",      "New OnInit", "New OnInitLevel", "New OnLevelReloaded",
      "New status 2", "New PostInit"};
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(Manager->BusyWord, 0);
  EXPECT_EQ(PendingEntries(), 0);
  EXPECT_NE(Manager->FindObjectByName("New"), nullptr);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ObjectRequestsTest, ADuplicateStartsOnlyWhenItIsOnTheUpdateList) {
  CBaseObject* plain = Spawn(Plain, "PlainSource");
  plain->Position.Set(120, 5, 300, 1);
  Manager->QueueDuplicateObject(plain, RecordCallback, nullptr);
  Manager->ProcessRequests(CGameTime(0));
  // A copy that is not on the update list skips the callback and the script events even though a
  // callback was passed; it gets its first status and PostInit.
  ASSERT_EQ(gLife.size(), 2u);
  EXPECT_EQ(gLife[0].substr(gLife[0].find(' ')), " status -3");
  EXPECT_EQ(gLife[1].substr(gLife[1].find(' ')), " PostInit");  // no callback, no statuses
  const CBaseObject* copy = Manager->Update.first;
  EXPECT_EQ(copy, nullptr);

  gLife.clear();
  CBaseObject* probe = Spawn(Probe, "ProbeSource");
  probe->Position.Set(50, 0, 60, 1);
  Manager->QueueDuplicateObject(probe, RecordCallback, nullptr);
  Manager->ProcessRequests(CGameTime(0));
  ASSERT_EQ(gLife.size(), 11u);
  // Entries 0 to 4 are the statuses, so the callback is entry 5. With null parameters both reads
  // give 0.
  EXPECT_EQ(gLife[5], "callback 0 0");
  EXPECT_EQ(gLife[10], "New PostInit");
  CBaseObject* duplicate = Manager->FindObjectByName("New");
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(duplicate->Position.x, 50);
  EXPECT_EQ(duplicate->Position.z, 60);
  EXPECT_EQ(duplicate->belongsTo, Manager->GetScene());
}

// The table holds 256 entries. Three further requests, one of each kind, leave BusyWord at 256 and
// are lost, not kept for later.
TEST_F(ObjectRequestsTest, AFullTableDropsRequestsOfEveryKindSilently) {
  CBaseObject* keeper = Spawn(Crate, "Keeper");
  for (int i = 0; i < CObjectManager::kRequestCount; ++i)
    Manager->QueueCreateObject(&Crate, nullptr, nullptr);
  EXPECT_EQ(Manager->BusyWord, 256);
  Manager->QueueCreateObject(&Crate, nullptr, nullptr);
  Manager->QueueDuplicateObject(keeper, nullptr, nullptr);
  Manager->QueueDeleteObject(keeper);
  EXPECT_EQ(Manager->BusyWord, 256);
  // The delete message is printed although its request found no room, so the line does not prove
  // that a delete is pending.
  EXPECT_EQ(Lines(), std::vector<std::string>{"Deleting In Game: Keeper"});

  Manager->ProcessRequests(CGameTime(0));
  EXPECT_EQ(Manager->BusyWord, 0);
  EXPECT_EQ(PendingEntries(), 0);
  // The 256 creations plus keeper give 257; had the dropped delete run, the count would be 256.
  EXPECT_EQ(Crate.UseCount, 257);  // 256 made, the keeper not deleted
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ObjectRequestsTest, DeletingTwiceWarnsOnceAndDeletesOnceChildrenFirst) {
  CBaseObject* parent = Spawn(Probe, "Parent");
  CBaseObject* child = Spawn(Probe, "Child");
  // With the child under the parent, one request for the parent has to remove both.
  parent->AddChild(child);
  NameForScripts(parent);
  NameForScripts(child);
  Manager->QueueDeleteObject(parent);
  Manager->QueueDeleteObject(parent);
  const std::vector<std::string> lines = Lines();
  // The second call prints its usual line before the warning, and adds no entry, so BusyWord stays
  // 1.
  const std::vector<std::string> expected = {"Deleting In Game: Parent", "Deleting In Game: Parent",
                                             "Attempt do delete object 'Parent' for the 2nd time."};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Manager->BusyWord, 1);

  // A duplicate of an object with a pending delete is refused.
  Manager->QueueDuplicateObject(parent, nullptr, nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Serious problem: attempt do duplicate object "
                                              "'Parent' that is requested for delete."});
  EXPECT_EQ(Manager->BusyWord, 1);

  gLife.clear();
  Manager->ProcessRequests(CGameTime(0));
  EXPECT_EQ(gLife, (std::vector<std::string>{"Child OnDelete", "Parent OnDelete"}));
  EXPECT_EQ(Manager->FindObjectByName("Parent"), nullptr);
  EXPECT_EQ(Probe.UseCount, 0);
  EXPECT_EQ(Manager->BusyWord, 0);
}

// Both requests are accepted when queued and fail only in ProcessRequests. Each failure prints an
// error and the template's name, and still frees its entry, so BusyWord returns to 0 while
// UseCount stays 1.
TEST_F(ObjectRequestsTest, AOneInstanceTemplateInUseFailsWithBothLinesAndFreesTheEntry) {
  auto& solo = Keep(new CProbeTemplate("Solo"));
  solo.Unique = CBaseTemplate::UNIQUE_ONE_INSTANCE;
  CBaseObject* only = Spawn(solo, "Solo");
  Manager->QueueCreateObject(&solo, nullptr, nullptr);
  Manager->QueueDuplicateObject(only, nullptr, nullptr);
  Manager->ProcessRequests(CGameTime(0));
  const std::vector<std::string> expected = {
      "Error: Cannot create object in game (probable reasons: duplicated unique object or "
      "template not found).",
      "Template Solo",
      "Error: Cannot duplicate object in game (probable reasons: duplicated unique object or "
      "template not found).",
      "Template Solo"};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(Manager->BusyWord, 0);
  EXPECT_EQ(solo.UseCount, 1);
}

TEST_F(ObjectRequestsTest, AnObjectDeletedByItsOwnInitEventGetsNothingMore) {
  // Redefining OnInit makes the object delete itself in the middle of its own start-up, so the
  // remaining steps must notice that it is gone.
  gLua.DoString("function Probe:OnInit() Record('OnInit') DeleteObject(self) end");
  Manager->QueueCreateObject(&Probe, nullptr, nullptr);
  // Deleted before its request ran: the duplication finds nothing to copy.
  CBaseObject* gone = Spawn(Plain, "Gone");
  Manager->QueueDuplicateObject(gone, nullptr, nullptr);
  // The request is already queued when its source dies, so processing must detect this without
  // reading the object.
  delete gone;
  gLife.clear();
  Manager->ProcessRequests(CGameTime(0));
  EXPECT_EQ(gLife.size(), 6u);  // statuses -3 to 1 and OnInit; no more events, no PostInit
  EXPECT_EQ(gLife.back(), "OnInit");
  EXPECT_EQ(Probe.UseCount, 0);
  EXPECT_EQ(Manager->BusyWord, 0);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The source's template can no longer be looked up, so the message carries this text in place of
  // a template name.
  EXPECT_EQ(lines[1], "Template (object deleted)");
}

TEST_F(ObjectRequestsTest, TemporaryObjectsGetPostInitAndLeaveTheList) {
  CBaseObject* a = Spawn(Plain, "A");
  CBaseObject* b = Spawn(Plain, "B");
  Manager->AddObjectToTemporaryList(a);
  Manager->AddObjectToTemporaryList(b);
  Manager->QueueCreateObject(&Crate, nullptr, nullptr);  // processing runs only with a request
  gLife.clear();
  Manager->ProcessRequests(CGameTime(0));
  // PostInit follows the order in which the objects joined the list. The Crate object made by the
  // request adds no entry of its own.
  EXPECT_EQ(gLife, (std::vector<std::string>{"A PostInit", "B PostInit"}));
  EXPECT_EQ(Manager->Temporary.first, nullptr);
}

}  // namespace
