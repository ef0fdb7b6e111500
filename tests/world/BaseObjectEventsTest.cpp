// The object's script events and the services that scripts use: state events in order, the
// notification trace and the dialog wait, deletion clearing every reference, noise reaching the
// characters, timed calls, sounds and object-bound effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldScriptFixture.h"
#include "effects/CombatEffect.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "sound/SoundStub.h"
#include "ui/DialogManager.h"
#include "characters/BaseCharacterTemplate.h"

namespace {

using test_support::CProbeTemplate;
using test_support::gLife;

constexpr int64_t kSecond = 1000000000;

// A character that records what reaches it.
class CListener : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  // The value is cut to a whole number, so a loudness of 50 reads "50" in the recorded line. The
  // base method is not called, so a noise heard here leaves StimulusRecords as the test set them.
  void RegisterStimulus(int kind, const CVector3& point, CBaseObject* source,
                        float value) override {
    gLife.push_back(std::string(Name) + " hears " + std::to_string(kind) + " from " +
                    source->Name + " " + std::to_string(int(value)));
  }
  // The base method is not called here either. A stimulus record that is reset when an object is
  // deleted was therefore reset outside this method, which the OnDelete test relies on.
  void ClearReferencesTo(const CBaseObject* object) override {
    gLife.push_back(std::string(Name) + " forgets");
  }
  // The mode is whatever the test puts in Weapon, with no real weapon needed. The zone test shows
  // that 0 goes by the CC setting of the template and 1 and 2 by the Ranged one.
  int GetCurrentWeaponMode() const override { return Weapon; }
  int Weapon = 0;
};

// An effect record that records the events it receives.
class CEventEffect : public CCombatEffect {
 public:
  // Turns the code back into its name, so that the test can compare readable text in the same
  // gLife list as the script events.
  int SendEvent(int32_t code) override {
    gLife.push_back(std::string("effect ") + gEventNames.GetName(code));
    return 0;
  }
};

// Script functions, listeners and effects all append to the one list gLife, and the tests mostly
// compare the whole of it. A missing, extra or reordered event therefore fails the test. Objects
// are probes spawned through Named, or listeners when a character has to react.
class BaseObjectEventsTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // Each handler writes the object's name and the event. tostring keeps a nil argument
    // printable, since joining nil to a string is an error in Lua. Tests that need another
    // reaction redefine a single function later, and the other handlers stay.
    gLua.DoString(
        "Probe = {}"
        " function Probe:GameStart(carried)"
        "   Record(self.Name .. ' GameStart ' .. tostring(carried)) end"
        " function Probe:OnTotalDisable() Record(self.Name .. ' OnTotalDisable') end"
        " function Probe:OnTotalEnable() Record(self.Name .. ' OnTotalEnable') end"
        " function Probe:OnNotify(name) Record(self.Name .. ' OnNotify ' .. name) end"
        " function Probe:OnDelete() Record(self.Name .. ' OnDelete') end"
        " function Probe:OnGenerateNoise(l) Record(self.Name .. ' noise ' .. l) end"
        " function Probe:Ring() Record(self.Name .. ' Ring') end"
        " function Probe:Knock() Record(self.Name .. ' Knock') end");
    // The result is dropped: the call clears away what the setup logged, so that later line counts
    // cover only the test's own lines.
    Lines();
    // The multiplier is static and outlives the test, so it is saved here and put back in
    // TearDown. At 1 a noise reaches as far as its loudness: 50 gets to a listener 30 away but not
    // to one 100 away.
    SavedNoise = CObjectManager::NoiseMultiplier;
    CObjectManager::NoiseMultiplier = 1.0f;
    // With a radius of 0 the zone puts no limit on hearing. The zone test sets its own radius.
    Hearing.Zone_radius = 0;
  }
  void TearDown() override {
    CObjectManager::NoiseMultiplier = SavedNoise;
    // The dialog manager is global, so a wait left over from a test would point at an object of a
    // closed world. It is cleared before the base teardown.
    gDialogManager.AwaitedObject = nullptr;
    gDialogManager.AwaitedEvent = eventtype();
    WorldScriptFixture::TearDown();
  }

  // A probe that the scripts know by its name.
  CBaseObject* Named(const char* name) {
    CBaseObject* o = Spawn(Probe, name);
    test_support::NameForScripts(o);
    return o;
  }

  // Lamp, its child Bulb and Bulb's child Glow.
  CBaseObject* Lamp() {
    CBaseObject* lamp = Named("Lamp");
    CBaseObject* bulb = Named("Bulb");
    lamp->AddChild(bulb);
    bulb->AddChild(Named("Glow"));
    return lamp;
  }

  // Puts a character at (x, 0, z) and on the characters list, through which noises find it. The
  // position is written directly, so UpdateLocation has to follow it. All listeners share the one
  // template Hearing, so a change to it affects those already made too.
  CListener* Listener(const char* name, float x, float z) {
    auto* c = new CListener;
    std::snprintf(c->Name, sizeof c->Name, "%s", name);
    c->Template = &Hearing;
    Manager->GetScene()->AddChild(c);
    c->Position.Set(x, 0, z, 1);
    c->UpdateLocation();
    Manager->AddObjectToCharactersList(c);
    return c;
  }

  CProbeTemplate& Probe = Keep(new CProbeTemplate("Probe"));
  CBaseCharacterTemplate Hearing;
  float SavedNoise = 0;
};

// The second argument decides whether the children take part. The first call goes through the
// branch from the deepest child up, while the second enables Lamp alone, so only one enable event
// appears and Bulb stays off the update list.
TEST_F(BaseObjectEventsTest, TotalDisableRaisesTheChildrensEventsBeforeTheObjects) {
  CBaseObject* lamp = Lamp();
  CBaseObject* bulb = lamp->objfirst;
  lamp->TotalDisable(true, true);
  lamp->TotalDisable(false, false);
  const std::vector<std::string> expected = {"Glow OnTotalDisable", "Bulb OnTotalDisable",
                                             "Lamp OnTotalDisable", "Lamp OnTotalEnable"};
  EXPECT_EQ(gLife, expected);
  EXPECT_TRUE(Manager->IsOnUpdateList(lamp)) << "its script class needs the update";
  EXPECT_FALSE(Manager->IsOnUpdateList(bulb));
}

TEST_F(BaseObjectEventsTest, AChildsEventDeletingTheParentEndsTheWalkSafely) {
  CBaseObject* lamp = Lamp();
  // Glow's handler runs first and deletes Lamp, and with it the branch that TotalDisable is still
  // walking. The walk must notice this and not touch Bulb or Lamp again.
  gLua.DoString("function Probe:OnTotalDisable() Record(self.Name) DeleteObject(Find('Lamp')) end");
  lamp->TotalDisable(true, true);
  EXPECT_EQ(gLife, std::vector<std::string>{"Glow"}) << "nothing of the deleted branch follows";
  // The pointer lamp is dangling by now, so the check goes by name.
  EXPECT_EQ(Manager->FindObjectByName("Lamp"), nullptr);
}

TEST_F(BaseObjectEventsTest, GameStartTellsWhetherTheObjectWasCarriedOver) {
  CBaseObject* o = Named("Gate");
  // The second argument is the status and the third the carried-over mark. Status 0 raises
  // GameStart, with nil for a mark of 0 and 1 for a mark of 1; status 1 raises no GameStart.
  o->OnStatus(0, 0, 0);
  o->OnStatus(0, 0, 1);
  o->OnStatus(0, 1, 0);
  // The probe records its statuses too.
  const std::vector<std::string> expected = {"Gate status 0", "Gate GameStart nil",
                                             "Gate status 0", "Gate GameStart 1",
                                             "Gate status 1"};
  EXPECT_EQ(gLife, expected);
}

TEST_F(BaseObjectEventsTest, SendEventRaisesOnNotifyAndTracesByTheDebugSetting) {
  CBaseObject* o = Named("Gate");
  o->SendEvent("OPEN");
  EXPECT_EQ(gLife, std::vector<std::string>{"Gate OnNotify OPEN"});
  EXPECT_TRUE(Lines().empty()) << "tracing is off by default";

  // The list holds quoted names and is matched without regard to case: "OPEN" here selects the
  // event traced as "open". CLOSE is left out of it, so the modes that go by the list skip that
  // event.
  std::snprintf(gGameDebugFeel->Selected_events, sizeof gGameDebugFeel->Selected_events, "%s",
                "\"OPEN\" \"SHUT\"");
  const eventtype open{gEventNames.GetCode("open"), 0};
  // A second member other than 0 is traced after the name, as "CLOSE:4"; a 0 is left out, as in
  // "open".
  const eventtype close{gEventNames.GetCode("CLOSE"), 4};
  // Mode 1 traces everything, 2 characters only, 3 listed events only, 4 selected objects only,
  // and 5 needs both a selected object and a listed event. Mode 0 traces nothing, even for a
  // selected character. For example, mode 5 with the object selected gives a line for open and
  // none for CLOSE.
  const struct {
    int mode;
    bool selected;
    bool character;
    int openLines;
    int closeLines;
  } cases[] = {
      {1, false, false, 1, 1}, {2, false, false, 0, 0}, {2, false, true, 1, 1},
      {3, false, false, 1, 0}, {4, false, false, 0, 0}, {4, true, false, 1, 1},
      {5, true, false, 1, 0},  {5, false, false, 0, 0}, {0, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    gGameDebugFeel->Report_generated_events = c.mode;
    o->isSelected = c.selected;
    // Only the kind bit changes; the object remains a probe. The bit is cleared again when a case
    // doesn't want it, so no case inherits it from the one before.
    o->kind = c.character ? (o->kind | OBJ_CHARACTER) : (o->kind & ~OBJ_CHARACTER);
    o->OnNotify(open, sEValue(), sEValue());
    EXPECT_EQ(CountLines("[Gate] << open (0.00)"), c.openLines) << "mode " << c.mode;
    o->OnNotify(close, sEValue(), sEValue());
    EXPECT_EQ(CountLines("[Gate] << CLOSE:4 (0.00)"), c.closeLines) << "mode " << c.mode;
  }
  gGameDebugFeel->Report_generated_events = 0;
}

TEST_F(BaseObjectEventsTest, OnlyTheAwaitedMessageEndsTheDialogWait) {
  CBaseObject* o = Named("Gate");
  CBaseObject* other = Named("Other");
  const eventtype open{gEventNames.GetCode("OPEN"), 0};
  gDialogManager.AwaitedObject = o;
  gDialogManager.AwaitedEvent = open;
  // Two near misses come first: the right event on another object, then the right object and code
  // with a second member of 1 instead of 0. The wait ends only when object, code and second member
  // all agree.
  other->OnNotify(open, sEValue(), sEValue());
  o->OnNotify(eventtype{open.code, 1}, sEValue(), sEValue());
  EXPECT_EQ(gDialogManager.AwaitedObject, o);
  o->OnNotify(open, sEValue(), sEValue());
  EXPECT_EQ(gDialogManager.AwaitedObject, nullptr);
  EXPECT_EQ(gDialogManager.AwaitedEvent.code, gEventNames.GetCode(""));
}

TEST_F(BaseObjectEventsTest, OnDeleteClearsEveryReferenceToTheObject) {
  CBaseObject* doomed = Named("Doomed");
  CBaseObject* keeper = Named("Keeper");
  CListener* guard = Listener("Guard", 0, 0);
  // Doomed is put into each kind of reference, while keeper takes neighbouring places: the
  // selected item, the attack's source, a timer call and stimulus record 3. Those must survive,
  // which shows that the clearing picks by object and doesn't wipe everything.
  Manager->Targetter.target = doomed;
  Manager->Targetter.mTarget = doomed;
  Manager->SelectedObject = doomed;
  Manager->SelectedItem = keeper;
  Manager->HoveredObject = doomed;
  auto* attack = new CCombatEffect;
  attack->SetSource(keeper);
  attack->SetTarget(doomed);
  Manager->AddObjectToAttacksList(attack);
  keeper->SetFollowedObject(doomed);
  Manager->AddObjectToAnimatedList(keeper);
  keeper->AddTimerCall("Ring", 1.0f, 0);
  doomed->AddTimerCall("Ring", 1.0f, 0);
  // A time other than 0 makes the stamps below meaningful: the reset record must carry this
  // frame's time, 7 seconds, in both of its time fields.
  gTimedEventManager.SetFrameTime(CGameTime(7 * kSecond));
  guard->StimulusRecords[2].Source = doomed;
  guard->StimulusRecords[2].Value = 5;
  guard->StimulusRecords[3].Source = keeper;

  doomed->OnDelete();
  // The script hears of the deletion first, while the references still stand; the characters are
  // told afterwards.
  EXPECT_EQ(gLife, (std::vector<std::string>{"Doomed OnDelete", "Guard forgets"}));
  EXPECT_EQ(Manager->Targetter.target, nullptr);
  EXPECT_EQ(Manager->Targetter.mTarget, nullptr);
  EXPECT_EQ(Manager->SelectedObject, nullptr);
  EXPECT_EQ(Manager->SelectedItem, keeper);
  EXPECT_EQ(Manager->HoveredObject, nullptr);
  EXPECT_EQ(attack->GetTarget(), nullptr);
  EXPECT_EQ(attack->GetSource(), keeper);
  EXPECT_EQ(keeper->followedObject, nullptr);
  ASSERT_EQ(gTimedEventManager.Ticks.count, 1);
  EXPECT_EQ(gTimedEventManager.Ticks[0]->target, keeper);
  const auto& reset = guard->StimulusRecords[2];
  EXPECT_EQ(reset.Source, nullptr);
  EXPECT_EQ(reset.Value, 0);
  EXPECT_EQ(reset.HeardTime, CGameTime(7 * kSecond));
  EXPECT_EQ(reset.NotifiedTime, CGameTime(7 * kSecond));
  EXPECT_EQ(guard->StimulusRecords[3].Source, keeper);
}

TEST_F(BaseObjectEventsTest, AnObjectDeletedByItsOwnOnDeleteIsStillForgotten) {
  CBaseObject* doomed = Named("Doomed");
  Manager->SelectedObject = doomed;
  // The handler deletes the object while its OnDelete is still running. The clearing that follows
  // must still happen, and the checks after it ask only the manager, as the pointer is no longer
  // valid.
  gLua.DoString("function Probe:OnDelete() DeleteObject(self) end");
  doomed->OnDelete();
  EXPECT_EQ(Manager->SelectedObject, nullptr);
  EXPECT_EQ(Manager->FindObjectByName("Doomed"), nullptr);
}

TEST_F(BaseObjectEventsTest, NoiseReachesTheCharactersWithinReachAndZone) {
  CBaseObject* bell = Named("Bell");
  // Measured from the noise at z 1000, Near stands 30 away, Far 100 away and Player right on the
  // spot. Player stays silent all the same, because it is also on the player characters list.
  Listener("Near", 1000, 1030);
  CListener* far = Listener("Far", 1000, 1100);
  CListener* player = Listener("Player", 1000, 1000);
  Manager->AddObjectToPlayerCharactersList(player);
  const CVector3 point(1000, 0, 1000);

  bell->GenerateNoise(2, point, 0);
  EXPECT_TRUE(gLife.empty()) << "loudness 0 makes no noise";
  bell->GenerateNoise(2, point, 50);
  EXPECT_EQ(gLife, (std::vector<std::string>{"Bell noise 50", "Near hears 2 from Bell 50"}));

  gLife.clear();
  CDamageModifier& deafness = *far->DamageModifiers[CDamageModifier::kDeafness];
  // The multiplier alone changes nothing until Active is set.
  deafness.Multiplier = 2;
  bell->GenerateNoise(3, point, 50);
  EXPECT_NE(gLife.back(), "Far hears 3 from Bell 50") << "deafness counts while it runs";
  gLife.clear();
  // The reach becomes 50 * 2 = 100, exactly Far's distance, so the limit itself still counts as
  // within reach. Far was listed after Near, so its line is the last one.
  deafness.Active = 1;
  bell->GenerateNoise(3, point, 50);
  EXPECT_EQ(gLife.back(), "Far hears 3 from Bell 50") << "its deafness multiplier doubles the reach";

  gLife.clear();
  // The script event is still raised at a multiplier of 0; only the characters' hearing is cut
  // off.
  CObjectManager::NoiseMultiplier = 0;
  bell->GenerateNoise(3, point, 50);
  EXPECT_EQ(gLife, std::vector<std::string>{"Bell noise 50"}) << "no hearing factor, no reach";
}

TEST_F(BaseObjectEventsTest, TheZoneLimitsTheSensesByTheWeaponInHand) {
  CBaseObject* bell = Named("Bell");
  CListener* guard = Listener("Guard", 1000, 1000);
  // The guard is 10 from the noise and the loudness is 20, so distance never silences it. Only the
  // zone can, being a circle of 100 around StartPosition, over 1400 from the noise.
  guard->StartPosition = CVector3(0, 0, 0);  // the zone lies far from the noise
  Hearing.Zone_radius = 100;
  Hearing.Allow_senses_outside_zone_for_CC = 0;
  Hearing.Allow_senses_outside_zone_for_Ranged = 1;
  const CVector3 point(1000, 0, 1010);
  const struct {
    int weapon;
    bool heard;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    gLife.clear();
    guard->Weapon = c.weapon;
    bell->GenerateNoise(1, point, 20);
    // One entry is the bell's own noise event; a second means that the guard heard it.
    EXPECT_EQ(gLife.size(), c.heard ? 2u : 1u) << "weapon type " << c.weapon;
  }
  // With the zone's centre moved here, the noise is 60 from it and the guard 50, both within 100.
  // Weapon mode 0, refused before, now hears.
  guard->StartPosition = CVector3(1000, 0, 950);
  guard->Weapon = 0;
  gLife.clear();
  bell->GenerateNoise(1, point, 20);
  EXPECT_EQ(gLife.size(), 2u) << "inside the zone it hears";
}

TEST_F(BaseObjectEventsTest, ASourceDeletedByItsNoiseEventMakesNoNoise) {
  CBaseObject* bell = Named("Bell");
  Listener("Near", 1000, 1000);
  // The listener stands at the very point of the noise and would otherwise hear it. The event
  // comes before the spreading, so a source that is gone by then reaches nobody.
  gLua.DoString("function Probe:OnGenerateNoise() Record('gone') DeleteObject(self) end");
  bell->GenerateNoise(1, CVector3(1000, 0, 1000), 10);
  EXPECT_EQ(gLife, std::vector<std::string>{"gone"});
}

TEST_F(BaseObjectEventsTest, TimerCallsFireAfterTheirDelayAndGoByText) {
  CBaseObject* o = Named("Gate");
  gTimedEventManager.SetFrameTime(CGameTime(10 * kSecond));
  o->AddTimerCall("Ring", 2.0f, 0);
  o->AddTimerCall("Knock", 2.5f, 0);
  o->AddTimerCall("Ring", 3.0f, 0);
  ASSERT_EQ(gTimedEventManager.Ticks.count, 3);
  EXPECT_EQ(gTimedEventManager.Ticks[0]->due, CGameTime(12 * kSecond));
  // Both "Ring" calls go at once, since calls are matched by text. Knock, due at 12.5 seconds,
  // remains and fires when the events are processed at 13.
  o->DeleteTimerCalls("Ring");
  o->DeleteTimerCalls(nullptr);
  ASSERT_EQ(gTimedEventManager.Ticks.count, 1) << "no text names no calls";
  Manager->ProcessTimedEvents(CGameTime(13 * kSecond));
  EXPECT_EQ(gLife, std::vector<std::string>{"Gate Knock"});
  // An endless delay can't give a due time: no call is added and one line is logged. The count of
  // 0 also shows that Knock left the list after it fired.
  o->AddTimerCall("Ring", std::numeric_limits<float>::infinity(), 0);
  EXPECT_EQ(gTimedEventManager.Ticks.count, 0);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(BaseObjectEventsTest, SoundsNeedAStubButTheRangeMakesOne) {
  CBaseObject* o = Named("Radio");
  // Stopping, fading and looping have nothing to act on without a stub, so they return without
  // making one. SetSoundRange is the call that creates it.
  o->StopWaves(3);
  o->FadeWaves(3, 0.5f, 1);
  o->SetWaveLoopingMode(3, true);
  EXPECT_EQ(o->soundStub, nullptr);
  o->SetSoundRange(0);
  ASSERT_NE(o->soundStub, nullptr);
  // A range of 0 leaves the new stub with the template's range, or -1 where there is no template;
  // 250 then replaces it.
  const float templateRange = o->GetTemplate() ? o->GetTemplate()->Sound_range : -1.0f;
  EXPECT_EQ(o->soundStub->GetRange(), templateRange) << "a range of 0 is none";
  o->SetSoundRange(250);
  EXPECT_EQ(o->soundStub->GetRange(), 250.0f);
  EXPECT_EQ(o->soundStub->GetState().smallRangePercent, 20.0f);
  EXPECT_EQ(o->PlayWave("static", false, 1), -1) << "no sound device";
  EXPECT_EQ(o->Play2D(nullptr, false, 1), -1);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(BaseObjectEventsTest, ACharactersStubPlacesItsSpeechAsItsTemplateSays) {
  for (int placed : {1, 0}) {
    // The setting is in place before SetSoundRange makes the stub. Each round uses a new listener,
    // so each stub is made under its own setting.
    Hearing.Speech_3D_positioning = placed;
    CBaseObject* speaker = Listener(placed ? "Speaker" : "Narrator", 0, 0);
    speaker->SetSoundRange(0);
    ASSERT_NE(speaker->soundStub, nullptr);
    EXPECT_EQ(speaker->soundStub->GetState().speech3D, placed);
  }
  CBaseObject* radio = Named("Radio");
  radio->SetSoundRange(0);
  ASSERT_NE(radio->soundStub, nullptr);
  EXPECT_EQ(radio->soundStub->GetState().speech3D, 0) << "not a character";
}

TEST_F(BaseObjectEventsTest, SpecialEffectsRunOnTheObjectUntilStopped) {
  CBaseObject* torch = Named("Torch");
  CBaseObject* other = Named("Other");
  gTimedEventManager.SetFrameTime(CGameTime(4 * kSecond));
  sPreciseHitWrp hit;
  hit.valid = 1;
  // The 3 ends up in TimeShift, and the hit's valid mark is carried into the effect. The effect
  // joins the manager's Effects list even when it cannot run.
  torch->StartSpecialEffect("fire", 3, &hit);
  auto* started = static_cast<CSpecialEffect*>(Manager->Effects.first);
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->GetSource(), torch);
  EXPECT_STREQ(started->Name, "fire");
  EXPECT_EQ(started->TimeShift, 3.0f);
  EXPECT_EQ(started->PreciseHit.valid, 1);
  EXPECT_EQ(started->SpecialStartTime, CGameTime(4 * kSecond));
  EXPECT_FALSE(started->Running) << "no effect string names a \"fire\" effect";

  // One recording effect belongs to torch and one to the other object. The event must reach only
  // the effects whose source is torch, so a single line is recorded.
  auto* own = new CEventEffect;
  own->SetSource(torch);
  auto* foreign = new CEventEffect;
  foreign->SetSource(other);
  Manager->AddObjectToEffectsList(own);
  Manager->AddObjectToEffectsList(foreign);
  gGameDebugFeel->Report_generated_events = 1;
  torch->SendEventToSpecialEffects("FLARE");
  gGameDebugFeel->Report_generated_events = 0;
  EXPECT_EQ(gLife, std::vector<std::string>{"effect FLARE"});
  // The number in brackets is the frame time in seconds, set to 4 above.
  EXPECT_EQ(CountLines("[SPECIAL_EFFECTS] << FLARE (4.00) (c)"), 1);

  torch->StopSpecialEffects();
  EXPECT_FALSE(started->Running);
  // Foreign is the last in the list, so deleting it must also move the list's end back to own. The
  // effect started above and own are the two that remain.
  delete foreign;
  int members = 0;
  for (CCombatEffect* e = Manager->Effects.first; e; e = e->EffectsNode.next) ++members;
  EXPECT_EQ(members, 2) << "a record leaves its list as it dies";
  EXPECT_EQ(Manager->Effects.last, own);
  delete own;  // its holder's: the manager's close leaves it
}

TEST_F(BaseObjectEventsTest, OutlinesTakeTheBranchColourWhileHierarchiesShow) {
  CBaseObject* top = Named("Top");
  CBaseObject* leaf = Named("Leaf");
  CBaseObject* middle = Named("Middle");
  top->AddChild(middle);
  middle->AddChild(leaf);
  top->hierarchyColor.Set(0.1f, 0.2f, 0.3f, 1);
  // The leaf's own colour has x 1 and z 0, and the top's hierarchy colour has z 0.3, so each check
  // tells which one was used. While hierarchies show, the leaf takes the colour from two levels
  // up, past Middle.
  leaf->displayColor.Set(1, 0, 0, 1);
  EXPECT_EQ(leaf->GetOutlineColor().x, 1.0f);
  gRenderingFeel->Display_hierarchies_in_wireframe = 1;
  EXPECT_EQ(leaf->GetOutlineColor().z, 0.3f);
  EXPECT_EQ(top->GetOutlineColor().y, 0.2f);
  // The rendering settings are global, so the switch is turned off again for later tests.
  gRenderingFeel->Display_hierarchies_in_wireframe = 0;
}

TEST_F(BaseObjectEventsTest, DebugTextFallsBackToTheName) {
  CBaseObject* o = Named("Gate");
  EXPECT_STREQ(o->GetDebugString(), "Gate");
  o->SetDebugString("stuck");
  EXPECT_STREQ(o->GetDebugString(), "stuck");
  // The text can be taken back: after this the name shows again, not the earlier "stuck".
  o->SetDebugString("");
  EXPECT_STREQ(o->GetDebugString(), "Gate");
}

}  // namespace
