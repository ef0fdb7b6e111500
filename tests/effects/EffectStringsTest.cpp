// Effect strings: which items a phase starts, how an item is read, the kind each keyword makes,
// the flags, the trace and the limits; and the effect's walks over its elements for drawing and
// events.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "effects/EffectKinds.h"
#include "effects/EffectStrings.h"
#include "effects/ProjectileElement.h"
#include "properties/EnvironmentMaterialManager.h"
#include "properties/GameDebugFeel.h"
#include "render/RenderShader.h"
#include "support/FakeEffectElements.h"
#include "visuals/BillboardElement.h"
#include "visuals/ParticleElement.h"
#include "world/ItemFixture.h"
#include "world/manager/CombatEffect.h"

namespace {

// Runs effect strings through StartEffects and checks what reaches the effect's element list. A
// string, a phase and a selector (hit code or name) go in; the elements that come out are turned
// back into keywords and compared as text. Lines() hands over the log lines gathered since its
// last call, so a test that counts warnings depends on the earlier ones having been taken. The
// material list, the trace switch and the draw filter are globals shared with other tests, and
// each is put back after use. The last test leaves strings aside and drives the effect's drawing
// and event walks with counting elements.
class EffectStringsTest : public test_support::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Hero = MakeCharacter("hero");
    Foe = MakeCharacter("foe");
    // Taken before the two additions, this count is both the number to restore later and the index
    // that "stone" gets.
    SavedMaterials = gMaterialManager.Records.count;
    gMaterialManager.Add("stone");  // hit code 2 + its index
    gMaterialManager.Add("wood");
    Stone = SavedMaterials;
    // Drops whatever the setup logged, so that the line counts in the tests start at zero.
    Lines();
  }
  void TearDown() override {
    // Cutting the count back removes both test materials; otherwise the shared list would grow
    // with every test and the indices would shift.
    gMaterialManager.Records.count = SavedMaterials;
    // Reset here and not in the tests that switch it on, so a failed ASSERT that leaves a test
    // early can't keep the trace running.
    gGameDebugFeel->Report_started_effects = 0;
    ItemFixture::TearDown();
  }

  // The kinds that a call of the phase makes on a fresh attack of the hero on the foe, by their
  // keywords, and what the call answered.
  std::string Started(const char* text, int phase, int hitCode = 0, const char* name = nullptr,
                      bool* common = nullptr) {
    // A new effect for each call keeps elements of an earlier call out of the answer. The kinds
    // are copied into a string before it goes out of scope.
    CCombatEffect effect;
    effect.SetSource(Hero);
    effect.SetTarget(Foe);
    sEffectSelector selector;
    selector.hitCode = hitCode;
    selector.name = name;
    const bool answer = StartEffects(&effect, phase, text, 0, 0, 0, nullptr, selector);
    if (common) *common = answer;
    std::string kinds;
    for (CEffectElement* element : effect.Elements) {
      if (!kinds.empty()) kinds += " ";
      kinds += KindOf(*element);
    }
    return kinds;
  }
  static std::string KindOf(const CEffectElement& element) {
    // typeid on a reference gives the object's dynamic type and matches it exactly, so a class
    // derived from one of these would read as "other".
    const std::type_info& type = typeid(element);
    if (type == typeid(CFlareElement)) return "flare";
    if (type == typeid(CSoundElement)) return "sound";
    if (type == typeid(CQuakeElement)) return "quake";
    if (type == typeid(CParticleElement)) return "particle";
    if (type == typeid(CBulletLineElement)) return "bullet-line";
    return "other";
  }

  CBaseCharacterObject* Hero = nullptr;
  CBaseCharacterObject* Foe = nullptr;
  int SavedMaterials = 0;
  int Stone = 0;
};

TEST_F(EffectStringsTest, EachPhaseStartsTheItemsOfItsTag) {
  const int stone = 2 + Stone;
  // "wood" was added right after "stone", so its hit code is one higher.
  const int wood = 3 + Stone;
  struct sCase {
    const char* text;
    int phase;
    int hitCode;
    const char* name;
    const char* kinds;
  };
  // Hit code 1 is the body. A leading minus turns the qualifier round, but an unknown material
  // starts nothing either way: both HT[glass] and HT[-glass] stay silent on stone. The bracket may
  // also follow the parentheses: HT(flare)near[body] is refused on stone, while
  // AT(flare)near[wood] starts because the attack phase doesn't weigh it. Phases 9 and 10 compare
  // the tag with the selector's name, ignoring case. An unknown keyword such as mystery is passed
  // over without stopping the items after it.
  const sCase cases[] = {
      {"AT(flare)#HT[body](sound)", 1, 0, nullptr, "flare"},
      {"AT(flare)#HT[body](sound)", 2, 1, nullptr, "sound"},
      {"AT(flare)#HT[body](sound)", 2, stone, nullptr, ""},
      {"(quake)", 4, 0, nullptr, "quake"},
      {"(quake)", 1, 0, nullptr, ""},
      {"BE(quake)", 4, 0, nullptr, ""},
      {"BE(quake)", 0, 0, nullptr, "quake"},
      {"(quake)", 3, 0, nullptr, ""},
      {"P2(flare)#P3(sound)", 7, 0, nullptr, "flare"},
      {"P2(flare)#P3(sound)", 8, 0, nullptr, "sound"},
      {"HT[-body](flare)", 2, 1, nullptr, ""},
      {"HT[-body](flare)", 2, stone, nullptr, "flare"},
      {"HT[-body](flare)", 2, 40, nullptr, "flare"},
      {"HT[wood](flare)", 2, wood, nullptr, "flare"},
      {"HT[WOOD](flare)", 2, stone, nullptr, ""},
      {"HT[-wood](flare)", 2, stone, nullptr, "flare"},
      {"HT[-wood](flare)", 2, wood, nullptr, ""},
      {"HT[glass](flare)", 2, stone, nullptr, ""},
      {"HT[-glass](flare)", 2, stone, nullptr, ""},
      {"Defroze(particle)", 9, 0, "defroze", "particle"},
      {"Defroze(particle)", 10, 0, "Appear", ""},
      {"AT(particle)", 10, 0, "at", "particle"},
      {"##AT(flare)##", 1, 0, nullptr, "flare"},
      {" \tHT [body] (flare)", 2, 1, nullptr, "flare"},
      {"AT(flare)near[wood]", 1, 0, nullptr, "flare"},
      {"HT(flare)near[body]", 2, stone, nullptr, ""},
      {"AT)(flare", 1, 0, nullptr, ""},
      {"AT(flare", 1, 0, nullptr, ""},
      {"AT(mystery)#AT(bullet-line)", 1, 0, nullptr, "bullet-line"},
      {"AT(FLARE)", 1, 0, nullptr, "flare"},
      {"", 4, 0, nullptr, ""},
      {"###", 4, 0, nullptr, ""},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in phase " + std::to_string(c.phase));
    EXPECT_EQ(Started(c.text, c.phase, c.hitCode, c.name), c.kinds);
  }
  // A null text behaves like an empty one.
  EXPECT_EQ(Started(nullptr, 4), "");
}

TEST_F(EffectStringsTest, FlagsCreateNothingAndNoCommonsHoldsTheCommonStringBack) {
  // Starts as true so that the false below must have been written by the call.
  bool common = true;
  EXPECT_EQ(Started("AT(no-commons)#AT(flare)", 1, 0, nullptr, &common), "flare");
  EXPECT_FALSE(common);
  EXPECT_EQ(Started("AT(no-commons)", 4, 0, nullptr, &common), "");
  EXPECT_TRUE(common) << "an item of another phase is no flag";
  CCombatEffect effect;
  // The mixed case shows that flag keywords ignore case too. This flag is stored on the effect
  // itself, which is why the element list stays empty.
  StartEffects(&effect, 1, "AT(Destroy-Attacker)", 0, 0, 0, nullptr, sEffectSelector());
  EXPECT_TRUE(effect.DestroySource);
  EXPECT_TRUE(effect.Elements.empty());
}

TEST_F(EffectStringsTest, TheTraceShowsEveryStartedItemAlsoFlagsAndUnknownKinds) {
  gGameDebugFeel->Report_started_effects = 1;
  // Three items, but BE belongs to phase 0, so only two are started and traced. Neither makes an
  // element, hence the empty answer.
  EXPECT_EQ(Started("AT(mystery)#BE(flare)#AT[q](no-commons)", 1), "");
  const std::vector<std::string> lines = Lines();
  // An ASSERT, because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 2u);
  // Searches within the line because other text stands before the colon. An item without a
  // qualifier is shown with empty brackets.
  EXPECT_NE(lines[0].find(": Effect #AT[](mystery) started [hero -- foe]"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(": Effect #AT[q](no-commons) started [hero -- foe]"), std::string::npos)
      << lines[1];
}

TEST_F(EffectStringsTest, KindsThatNeedASourceCharacterAreNotMadeForAnotherSource) {
  gGameDebugFeel->Report_started_effects = 1;
  // An item is a valid source but no character, which is the one thing these four kinds ask for.
  CBaseObject* crate = MakeItem(Potion, "crate");
  for (const char* kind : {"sword-line", "rocket-engine-smoke", "grenade-airwave", "electricity"}) {
    SCOPED_TRACE(kind);
    CCombatEffect effect;
    effect.SetSource(crate);
    const std::string text = std::string("(") + kind + ")";
    StartEffects(&effect, 4, text.c_str(), 0, 0, 0, nullptr, sEffectSelector());
    EXPECT_TRUE(effect.Elements.empty());
    const std::vector<std::string> lines = Lines();
    // One line is the trace, written before the kind is made, and the other is the refusal. No
    // target was set, so the trace ends in "-- ]".
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(std::string("](") + kind + ") started [crate -- ]"), std::string::npos);
    EXPECT_NE(lines[1].find("needs a character"), std::string::npos);
    // Same effect and same text with only the source changed, so the source alone decides.
    effect.SetSource(Hero);
    StartEffects(&effect, 4, text.c_str(), 0, 0, 0, nullptr, sEffectSelector());
    EXPECT_EQ(effect.Elements.size(), 1u) << "a character source makes it";
    // Takes the trace of the second start, or the next round would count more than two lines.
    Lines();
  }
}

TEST_F(EffectStringsTest, KindsAreTimedByTheirLifeAndAttachToTheCarrier) {
  CCombatEffect effect;
  // The carrier joins the effect first and takes index 0, which puts the sound at 1 and the flare
  // at 2, in the order of the string.
  auto* carrier = new CProjectileElement;
  carrier->SetTiming(4, 0, 10);
  carrier->Init(&effect, 1, 0, 0, CVector3(0, 0, 0), CVector3(0, 0, 1));
  StartEffects(&effect, 1, "AT(sound)#AT(flare)", 0, 0, 0, carrier, sEffectSelector());
  ASSERT_EQ(effect.Elements.size(), 3u);
  // Times are kept in timer ticks; dividing a difference by this frequency gives seconds.
  const double frequency = CGlobalTimer::GetFrequency();
  CEffectElement* sound = effect.Elements[1];
  // The factory's 0.05 s is replaced by the sound's own half second.
  EXPECT_NEAR(double((sound->endTime - sound->startTime).Value) / frequency, 0.5, 1e-6);
  EXPECT_EQ(sound->carrier, carrier);
  EXPECT_EQ(sound->state, CEffectElement::STATE_WAITING);
  EXPECT_GT(double((effect.Elements[2]->endTime - effect.Elements[2]->startTime).Value) / frequency,
            1e9)
      << "endless";
  EXPECT_EQ(carrier->attachedElements, 2);
  // Comes last because the checks above still read the carrier and the sound, which this call
  // takes out of the effect.
  carrier->Remove(&effect);
  EXPECT_TRUE(effect.Elements.empty()) << "the carried go with the carrier";
}

TEST_F(EffectStringsTest, ParametersGetTheirLineFeedsAndABracketInThemIsTheQualifier) {
  // While this object lives, made elements are recorded as "keyword:parameters" in gElementsMade.
  test_support::FakeEffectKinds kinds;
  CCombatEffect effect;
  // The string holds a backslash and an n as two characters. They become a line feed and a space,
  // so "a\nb" turns into "a", line feed, " b" and the length stays the same.
  StartEffects(&effect, 1, "AT(glow) a\\nb [x]\\n#HT(spark)[body]", 0, 0, 0, nullptr,
               sEffectSelector());
  // Hit code 1 satisfies [body], and the same bracket is still passed on as part of the
  // parameters.
  StartEffects(&effect, 2, "AT(glow)#HT(spark)[body]", 0, 0, 0, nullptr, sEffectSelector{1});
  EXPECT_EQ(test_support::gElementsMade,
            (std::vector<std::string>{"glow: a\n b [x]\n ", "spark:[body]"}));
}

TEST_F(EffectStringsTest, BeyondTheLimitsTheRestIsCutWithOneWarningEach) {
  std::string many;
  // 129 items, one more than the limit.
  for (int i = 0; i < 129; ++i) many += "#AT(flare)";
  CCombatEffect effect;
  StartEffects(&effect, 1, many.c_str(), 0, 0, 0, nullptr, sEffectSelector());
  EXPECT_EQ(effect.Elements.size(), 128u);
  EXPECT_EQ(Lines().size(), 1u) << "one warning for the items after the 128th";

  // The second item starts past the 99,999th character; the first's parameters are too long.
  test_support::FakeEffectKinds kinds;
  // The first item takes 8 + 99,990 = 99,998 characters, so the "#" is the 99,999th and the second
  // tag begins just behind the cut.
  const std::string longText = "AT(glow)" + std::string(99990, 'x') + "#AT(spark)";
  CCombatEffect other;
  StartEffects(&other, 1, longText.c_str(), 0, 0, 0, nullptr, sEffectSelector());
  ASSERT_EQ(test_support::gElementsMade.size(), 1u);
  // Of the 99,990 parameter characters 31,999 are kept; the recorded "glow:" comes on top.
  EXPECT_EQ(test_support::gElementsMade[0].size(), std::string("glow:").size() + 31999);
  EXPECT_EQ(Lines().size(), 2u) << "the text and the parameters are cut";

  // One character over the limit of 1,023: the item is dropped with a warning, not matched by a
  // shortened qualifier.
  const std::string longQualifier = "HT[" + std::string(1024, 'q') + "](flare)";
  EXPECT_EQ(Started(longQualifier.c_str(), 2, 1), "");
  EXPECT_EQ(Lines().size(), 1u);
  // The minus counts toward the length: 1 + 1,022 = 1,023.
  const std::string longest = "HT[-" + std::string(1022, 'q') + "](flare)";
  EXPECT_EQ(Started(longest.c_str(), 2, 1), "") << "no such material";
  EXPECT_TRUE(Lines().empty()) << "1,023 characters are within the limit";
}

// An element that counts its draws and may leave on an event.
class CCountingElement : public CEffectElement {
 public:
  void Draw() override { ++draws; }
  void DrawPass(int pass) override { passes.push_back(pass); }
  void OnEvent(const CGameTime& time, int32_t code) override {
    // Counted before the element may leave, since nothing of it should be touched after Remove.
    ++gEvents;
    if (code == 7 && leaves) Remove(owner);
  }
  // Static, so that the count outlives the elements that leave.
  static inline int gEvents = 0;
  bool leaves = false;
  int draws = 0;
  std::vector<int> passes;
};

TEST_F(EffectStringsTest, TheEffectDrawsItsRunningElementsUnlessFilteredAndEventsMayRemoveThem) {
  CCombatEffect effect;
  auto* running = new CCountingElement;
  auto* waiting = new CCountingElement;
  auto* leaving = new CCountingElement;
  for (CCountingElement* element : {running, waiting, leaving}) {
    element->SetTiming(4, 0, 100);
    element->Attach(&effect);
    // Set by hand, as no UpdateState runs here to move the elements out of waiting.
    element->state = CEffectElement::STATE_RUNNING;
  }
  waiting->state = CEffectElement::STATE_WAITING;
  effect.DrawElements(0);
  effect.DrawElementPasses();
  EXPECT_EQ(running->draws, 1);
  EXPECT_EQ(waiting->draws, 0);
  EXPECT_EQ(running->passes, (std::vector<int>{0, 1, 2}));
  effect.DrawElements(1);
  // The filter is global, so it is saved here and restored before the checks.
  const int32_t filter = gRenderDrawFilter;
  gRenderDrawFilter |= DRAW_FILTER_EFFECTS;
  effect.DrawElements(0);
  effect.DrawElementPasses();
  gRenderDrawFilter = filter;
  EXPECT_EQ(running->draws, 1) << "the flag and the filter bit draw nothing";
  EXPECT_EQ(running->passes.size(), 3u);

  // Two that leave side by side: the one after a leaver still hears the event.
  waiting->leaves = leaving->leaves = true;
  std::swap(effect.Elements[0], effect.Elements[1]);
  CCountingElement::gEvents = 0;
  // The list shrinks while the event walks over it. All three elements hear the event, two leave,
  // and the answer is the one that remains.
  EXPECT_EQ(effect.SendEvent(7), 1) << "the count left";
  EXPECT_EQ(CCountingElement::gEvents, 3);
  EXPECT_EQ(effect.Elements[0], running);
}

}  // namespace
