// The timed-event manager's list: order, periods, what an object's deletion, a cancel and a level
// change leave, and the records' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldScriptFixture.h"

namespace {

using test_support::CProbeTemplate;
using test_support::gLife;

constexpr int64_t kSecond = 1000000000;  // the counter's frequency

// Feeds the global timed-event manager and looks at the list of ticks it keeps, without letting
// time run. The tests compare the whole list or its count, so they rely on finding it empty at the
// start. Ticks are of two kinds that share one list: calls that carry a script text and events
// that carry a code with two value cells.
class TimedEventManagerTest : public test_support::WorldScriptFixture {
 protected:
  CTimedEventManager& Events = gTimedEventManager;
  CProbeTemplate& Probe = Keep(new CProbeTemplate("Probe"));

  eventtype Event(const char* name) { return eventtype{GetEventCode(name), 0}; }
  // Gives one text per tick in list order: the script, or the event's name if there is no script.
  // A call "Open" and an event named Open therefore look the same here, and telling them apart
  // takes a look at the tick itself.
  std::vector<std::string> Scripts() {
    std::vector<std::string> texts;
    for (const sTimedScriptEvent* tick : Events.Ticks)
      texts.push_back(tick->script.empty() ? gEventNames.GetName(tick->event.code) : tick->script);
    return texts;
  }
};

TEST_F(TimedEventManagerTest, TicksStaySortedAndEqualTimesKeepTheirOrder) {
  CBaseObject* door = Spawn(Probe, "Door");
  // The times go in as 3, 1, 3, 1, 2. A new tick is placed behind those with the same time, so
  // "fourth" follows "third" and KNOCK follows "first"; calls and events are sorted together.
  Events.AddDelayedCall(door, CGameTime(3 * kSecond), "third", 0, 1);
  Events.AddDelayedCall(door, CGameTime(1 * kSecond), "first", 0, 1);
  Events.AddDelayedCall(door, CGameTime(3 * kSecond), "fourth", 0, 1);
  Events.AddEvent(door, CGameTime(1 * kSecond), Event("KNOCK"), sEValue(), sEValue(), 0, 0);
  Events.AddDelayedCall(door, CGameTime(2 * kSecond), "second", 0, 1);
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"first", "KNOCK", "second", "third", "fourth"}));

  // Nothing for a missing text or the empty event; an empty text is kept as none.
  Events.AddDelayedCall(door, CGameTime(0), nullptr, 0, 1);
  Events.AddEvent(door, CGameTime(0), eventtype{gEventNone, 0}, sEValue(), sEValue(), 0, 0);
  EXPECT_EQ(Events.Ticks.count, 5);
  // Unlike a null text, an empty one does add a tick, with no event and no script. Its time of 0
  // puts it at the front, which moves "first" to index 1 for the checks below.
  Events.AddDelayedCall(door, CGameTime(0), "", 0, 1);
  ASSERT_EQ(Events.Ticks.count, 6);
  EXPECT_EQ(Events.Ticks[0]->event.code, gEventNone);
  EXPECT_TRUE(Events.Ticks[0]->script.empty());
  EXPECT_EQ(Events.Ticks[1]->event.code, gEventLuaCall);
  // A delayed call names its target as source and object too, so the object is referred to three
  // times by one tick.
  EXPECT_EQ(Events.Ticks[1]->source.GetObject(), door);
  EXPECT_EQ(Events.Ticks[1]->object.GetObject(), door);

  // Takes off the empty tick and "first".
  Events.RemoveFirst(2);
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"KNOCK", "second", "third", "fourth"}));
  // A negative count removes nothing, as the count of 4 below confirms.
  Events.RemoveFirst(-1);
  // The result is true whether the list was kept or emptied, so it does not tell a caller which of
  // the two happened.
  EXPECT_TRUE(Events.ClearUnlessKept(true));
  EXPECT_EQ(Events.Ticks.count, 4);
  EXPECT_TRUE(Events.ClearUnlessKept(false));
  EXPECT_EQ(Events.Ticks.count, 0);
}

TEST_F(TimedEventManagerTest, ACallWithoutAPeriodTakesTheTimeFromTheFrameToItsDueTime) {
  CBaseObject* door = Spawn(Probe, "Door");
  // Has to come before the calls are added, since their period is worked out at that moment: 12 -
  // 10 gives 2 seconds.
  Events.SetFrameTime(CGameTime(10 * kSecond));
  Events.AddDelayedCall(door, CGameTime(12 * kSecond), "Open", 1, 0);
  // A period that is given is stored as it is. Having the same due time, this call comes second in
  // the list.
  Events.AddDelayedCall(door, CGameTime(12 * kSecond), "Close", 1, 0.25f);
  ASSERT_EQ(Events.Ticks.count, 2);
  EXPECT_FLOAT_EQ(Events.Ticks[0]->period, 2.0f);
  EXPECT_FLOAT_EQ(Events.Ticks[1]->period, 0.25f);
}

TEST_F(TimedEventManagerTest, AnObjectsDeletionTakesEveryTickThatRefersToIt) {
  CBaseObject* door = Spawn(Probe, "Door");
  CBaseObject* key = Spawn(Probe, "Key");
  CBaseObject* bell = Spawn(Probe, "Bell");
  // The key is neither target here nor in the next event; it appears once in the first value cell
  // and once in the second. Its deletion must search both cells as well as the target.
  Events.AddEvent(bell, CGameTime(1), Event("RING"), sEValue::FromObject(key, nullptr), sEValue(),
                  0, 0);
  Events.AddEvent(bell, CGameTime(2), Event("RING"), sEValue(), sEValue::FromObject(key, nullptr),
                  0, 0);
  // A number cell whose stale object word still names the key refers to nothing.
  sEValue number = sEValue::FromObject(key, nullptr);
  number = sEValue::FromNumber(1);
  // Written after the number, because assigning the number cell replaces the whole cell. The kind
  // decides whether the object word means anything.
  number.object = key;
  Events.AddEvent(bell, CGameTime(3), Event("RANG"), number, number, 0, 0);
  Events.AddDelayedCall(key, CGameTime(4), "Turn", 0, 1);
  Events.AddDelayedCall(door, CGameTime(5), "Open", 0, 1);

  // Only the ticks of one event go when one is named.
  Events.RemoveObjectTicks(bell, Event("RANG"));
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"RING", "RING", "Turn", "Open"}));
  // Takes the two RING ticks through their value cells and "Turn" through its target. The door's
  // call refers to the key nowhere and remains.
  delete key;
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"Open"}));
}

TEST_F(TimedEventManagerTest, CancellingCallsLeavesNamedEventsAndOtherTexts) {
  CBaseObject* door = Spawn(Probe, "Door");
  CBaseObject* gate = Spawn(Probe, "Gate");
  Events.AddDelayedCall(door, CGameTime(1), "Open", 0, 1);
  Events.AddDelayedCall(door, CGameTime(2), "Open()", 0, 1);
  Events.AddDelayedCall(gate, CGameTime(3), "Open", 0, 1);
  Events.AddEvent(door, CGameTime(4), Event("Open"), sEValue(), sEValue(), 0, 0);
  // The text has to match exactly, so "Open()" stays. The gate's call has another target, and the
  // door's named event is not a call, though its name is the same.
  Events.RemoveObjectCalls(door, "Open");
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"Open()", "Open", "Open"}));
  EXPECT_EQ(Events.Ticks[1]->target, gate);
  // A null text cancels the door's calls whatever they say. The gate's call and the door's event
  // are left.
  Events.RemoveObjectCalls(door, nullptr);
  ASSERT_EQ(Events.Ticks.count, 2);
  EXPECT_EQ(Events.Ticks[1]->event.code, GetEventCode("Open"));
}

TEST_F(TimedEventManagerTest, ALevelChangeKeepsOnlyTicksWhoseObjectsAllTravel) {
  CBaseObject* hero = Spawn(Probe, "Hero");
  CBaseObject* sword = Spawn(Probe, "Sword");
  // The sword is not on the transfer list itself; it travels because its parent does.
  hero->AddChild(sword);
  CBaseObject* guard = Spawn(Probe, "Guard");
  Dynarray<CBaseObject*> transfer;
  transfer.Add(hero);
  // The manager gets a pointer to a local list, so it has to be reset before this test ends.
  Manager->TransferList = &transfer;
  Events.AddDelayedCall(sword, CGameTime(1), "Shine", 0, 1);
  Events.AddEvent(hero, CGameTime(2), Event("HIT"), sEValue::FromObject(sword, nullptr),
                  sEValue::FromNumber(3), 0, 0);
  // The target travels but the guard in the value cell does not, and one object left behind is
  // enough to drop the tick.
  Events.AddEvent(hero, CGameTime(3), Event("HIT"), sEValue::FromObject(guard, nullptr),
                  sEValue(), 0, 0);
  Events.AddDelayedCall(guard, CGameTime(4), "Watch", 0, 1);
  Events.PurgeForLevelChange();
  Manager->TransferList = nullptr;
  EXPECT_EQ(Scripts(), (std::vector<std::string>{"Shine", "HIT"}));
  // In the second tick the number 3 prints as (-), since that cell refers to no object.
  const std::vector<std::string> expected = {"Removing non-switching ticks - 2 left",
                                             "Tick left: LUA-CALL:0 (Sword, Sword, Sword)",
                                             "Tick left: HIT:0 (Hero, (-), Sword)"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(TimedEventManagerTest, ACopiedRecordOwnsItsOwnText) {
  auto* original = new sTimedScriptEvent("Open()");
  sTimedScriptEvent copy(*original);
  // Deleting the original first means that a copy sharing its text would be left without one.
  delete original;
  EXPECT_EQ(copy.script, "Open()");
  EXPECT_EQ(copy.event.code, gEventLuaCall);
  // An empty text makes a record without an event, not a Lua call with nothing to run.
  const sTimedScriptEvent empty("");
  EXPECT_EQ(empty.event.code, gEventNone);
  EXPECT_EQ(sTimedScriptEvent().source.kind, sEValue::KIND_UNSET);
}

}  // namespace
