// The character's senses: sight of the player and of noticeable objects, the encounters of a move
// (its zone, the trigger boxes, the two perception spheres), the stimuli that noises leave and
// their evaluation into attention events, and the range queries behind them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/CharacterCollisions.h"
#include "characters/ManagerCharacterSteps.h"
#include "characters/PlayerTargeting.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/TestBoxObject.h"

namespace {

// The free-space map's query flags of a character's sight line.
constexpr int kSightQueryFlags = 0x40001;
// Stimulus kinds: 2 to 7 raise "OnPlayerHeard", 2 to 4 keep the attention, below 5 raise it.
constexpr int kFirstHeardKind = 2;
constexpr int kLastAttentionKind = 4;
constexpr int kAttentionKindsBelow = 5;
// How long before now the last notification lies after a reset.
constexpr double kNotificationReset = 10000.0;
constexpr int kSkipZone = 1;  // ResolveEncounters: the move leaves the zone test out

CGameTime Now() { return CGameTime(CBaseObject::GetGameTicks()); }

// Whether the seconds have passed since the time. The zero time means never, which lies longer
// ago than any period: a first sighting or stimulus early in a game is not held back by it.
bool Passed(const CGameTime& since, double seconds, const CGameTime& now) {
  if (since == CGameTime::ZERO) return true;
  return now.TimeDifference(since) >= seconds;
}

CVector3 WorldPosition(const CBaseObject& o) { return CVector3(o.renderMatrix[3]); }

// The objects a step of the encounters collects before it calls any script, which may delete
// objects or move characters (a nested step then takes the next buffer). Each buffer keeps its
// capacity, so the steps of a running game allocate nothing.
template <class T>
class CScratchList {
 public:
  CScratchList() : List(Acquire()) { List.clear(); }
  ~CScratchList() { --Depth(); }
  CScratchList(const CScratchList&) = delete;
  CScratchList& operator=(const CScratchList&) = delete;
  std::vector<T>& List;

 private:
  static int& Depth() {
    static int depth = 0;
    return depth;
  }
  static std::vector<T>& Acquire() {
    // Owned buffers: a nested step's growth of the pool must not move an outer step's list.
    static std::vector<std::unique_ptr<std::vector<T>>> pool;
    const int depth = Depth()++;
    while (int(pool.size()) <= depth) pool.push_back(std::make_unique<std::vector<T>>());
    return *pool[depth];
  }
};

struct sSensedObject {
  CBaseObject* Object;
  uint64_t Stamp;
};

// The inclusive grid range (0 to 63) within `reach` cells of the cell of a coordinate. Computed
// in floating point and clipped before it becomes an index, so no reach or coordinate overflows
// an integer; false when the range is empty or not a number.
bool GridReach(float coordinate, float reach, int& first, int& last) {
  const float cell = std::floor(coordinate / CTerrain::kBlockSize);
  const float top = float(CTerrain::kGridSize - 1);
  const float lo = std::max(cell - reach, 0.0f);
  const float hi = std::min(cell + reach, top);
  if (!(lo <= hi)) return false;
  first = int(lo);
  last = int(hi);
  return true;
}

void ForgetDeletedObject(CObjectManager& manager, const CBaseObject* object) {
  const CGameTime now = Now();
  for (CBaseCharacterObject* c = AsCharacter(manager.Characters.first); c;
       c = AsCharacter(c->CharactersNode.next)) {
    c->ClearReferencesTo(object);
    for (CBaseCharacterObject::sStimulusRecord& record : c->StimulusRecords) {
      if (record.Source != object) continue;
      record = CBaseCharacterObject::sStimulusRecord();
      record.HeardTime = record.NotifiedTime = now;
    }
  }
}

float Distance(const CVector3& a, const Vector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The characters other than the source and the players hear a noise that reaches them; one
// whose zone limits its senses for its current weapon mode hears none from outside the zone.
void HearNoise(CObjectManager& manager, CBaseObject* source, int kind, const CVector3& point,
               float loudness) {
  for (CBaseCharacterObject* c = AsCharacter(manager.Characters.first); c;) {
    CBaseCharacterObject* next = AsCharacter(c->CharactersNode.next);
    if (c != source && !manager.IsOnPlayerCharactersList(c)) {
      bool heard = true;
      const auto* t = c->CharacterTemplate();
      if (t && t->Zone_radius > 0) {
        const int weapon = c->GetCurrentWeaponMode();
        const bool limited = (weapon == 0 && !t->Allow_senses_outside_zone_for_CC) ||
                             (weapon == 1 && !t->Allow_senses_outside_zone_for_Ranged);
        if (limited && Distance(point, Vector(c->StartPosition)) > t->Zone_radius) heard = false;
      }
      const float reach = loudness * CObjectManager::NoiseMultiplier * c->GetHearingMultiplier();
      if (heard && reach >= Distance(point, c->GetRenderMatrix()[3]))
        c->RegisterStimulus(kind, point, source, loudness);
    }
    c = next;
  }
}

// The world's object code reaches the characters through these as soon as their code is in the
// program.
const bool kCharacterHooksInstalled = [] {
  gCharacterHooks.forgetObject = ForgetDeletedObject;
  gCharacterHooks.hearNoise = HearNoise;
  gCharacterHooks.updateTarget = UpdateTarget;
  gCharacterHooks.updateAutoSelection = UpdateAutoSelection;
  gCharacterHooks.isMarkable = IsMarkable;
  gCharacterHooks.drawCharacterExtras = DrawCharacterExtras;
  gCharacterHooks.findCharacterByClass = FindCharacterByClass;
  gCharacterHooks.changeCharacter = ChangeCharacter;
  gCharacterHooks.initCharacters = InitCharacters;
  gCharacterHooks.restartDamageEffects = RestartDamageEffects;
  gCharacterHooks.resolveSeeForAll = ResolveSeeForAll;
  gCharacterHooks.placeTransferredCharacters = PlaceTransferredCharacters;
  gCharacterHooks.characterFits = CharacterFits;
  gCharacterHooks.passesCollisionFilter = PassesCollisionFilter;
  gCharacterHooks.isDead = IsDeadCharacter;
  gCharacterHooks.moveCharacterTo = MoveCharacterTo;
  gCharacterHooks.rescueCharacter = RescueCharacter;
  gCharacterHooks.settleRider = SettleRider;
  return true;
}();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ranges

float CBaseCharacterObject::GetBlindnessMultiplier() const {
  const CDamageModifier* m = DamageModifiers[CDamageModifier::kBlindness];
  return m && m->Active ? m->Multiplier : 1.0f;
}

float CBaseCharacterObject::GetHearingMultiplier() const {
  const CDamageModifier* m = DamageModifiers[CDamageModifier::kDeafness];
  return m && m->Active ? m->Multiplier : 1.0f;
}

float CBaseCharacterObject::GetCurrentVisibilityRange(bool unused) const {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!t) return 0;
  return VisibilityMultiplier * t->Visibility_range * GetBlindnessMultiplier();
}

bool CBaseCharacterObject::IsInVisibilityRange(const CBaseObject* object) const {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!object || !t) return false;
  const CVector3 at = WorldPosition(*object);
  // Not "beyond the range": a range that is not a number hides everything.
  if (!((at - WorldPosition(*this)).length() <= GetCurrentVisibilityRange(false))) return false;
  const float zone = t->Zone_radius;
  if (!(zone > 0)) return true;
  const int weapon = GetCurrentWeaponMode();
  const bool closeCombat = weapon == 0 && !t->Allow_senses_outside_zone_for_CC;
  const bool ranged = weapon == 1 && !t->Allow_senses_outside_zone_for_Ranged;
  if (!closeCombat && !ranged) return true;
  return (at - StartPosition).length() <= zone;
}

// ---------------------------------------------------------------------------------------------
// Sight

bool CBaseCharacterObject::CanSee(const CBaseObject* object) const {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!t || !IsInVisibilityRange(object)) return false;
  // The front quarter narrows from its width at the viewer to its width at the visibility range;
  // without a range (or a distance that is not a number) the far width holds.
  float share = 1.0f;
  if (t->Visibility_range > 0)
    share = (WorldPosition(*object) - WorldPosition(*this)).length() / t->Visibility_range;
  if (!(share < 1.0f)) share = 1.0f;
  const float front = t->Front_quarter_angle_at_zero +
                      (t->Front_quarter_angle - t->Front_quarter_angle_at_zero) *
                          std::pow(share, t->Visibility_angle_exponent);
  const int quarter = Get2ndObjectPosition(object, front, nullptr);
  if (!IsPositionValid(quarter, int(t->Visibility_quarters))) return false;
  const CObjectManager* manager = gObjectManager;
  const CFreeSpaceMap* map = manager ? manager->FreeSpaceMap : nullptr;
  return !map || map->IsLineOfSight(this, object, kSightQueryFlags, nullptr);
}

void CBaseCharacterObject::ResolveSee(bool playerOnly) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  CBaseCharacterObject* player = AsCharacter(manager->PlayerCharacters.first);
  if (!player || IsPlayerCharacter() || Dead || Paralyzed) return;
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!t) return;
  const CGameTime now = Now();
  const uint64_t stamp = manager->Registry.GetStamp(this);
  auto alive = [&] { return manager->Registry.IsAlive(this, stamp); };
  CLuaSystem* scripts = manager->ScriptHost;

  if (CanSee(player)) {
    const double period = std::min(t->Attention_time, t->Notification_time);
    if (Passed(PlayerSeenEventTime, period, now)) {
      PlayerSeenEventTime = now;
      if (scripts && player->GetLive(player->CurrentWeapon))
        scripts->CallMethod(this, "OnWeaponDrawn");
      if (!alive()) return;
      if (scripts) scripts->CallMethod(this, "OnPlayerSeen");
      if (!alive()) return;
    }
    LastTimeSeenPlayer = now;
    HasAttention = true;
  }

  if (playerOnly || now < NextObjectSightTime) return;
  const float interval = gGlobalFeel ? gGlobalFeel->Noticeable_notification_interval : 0.5f;
  CGameTime step;
  step.Set(double(interval));
  NextObjectSightTime = now + step;
  // Every sight test first, then the events: a script may change the list or delete objects.
  CScratchList<sSensedObject> seen;
  for (CBaseObject* o = manager->Noticeable.first; o; o = o->NoticeableNode.next)
    if (o != this && CanSee(o)) seen.List.push_back({o, manager->Registry.GetStamp(o)});
  for (const sSensedObject& held : seen.List) {
    if (!alive()) return;
    if (scripts && manager->Registry.IsAlive(held.Object, held.Stamp))
      scripts->CallMethodObject(this, "OnObjectSeen", held.Object);
  }
}

void CBaseCharacterObject::ResolveSeeForAll() {
  CObjectManager* manager = gObjectManager;
  if (!manager || Dead || Paralyzed) return;
  CScratchList<sSensedObject> lookers;
  for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
       c = AsCharacter(c->CharactersNode.next))
    if (!c->IsPlayerCharacter()) lookers.List.push_back({c, manager->Registry.GetStamp(c)});
  for (const sSensedObject& held : lookers.List)
    if (manager->Registry.IsAlive(held.Object, held.Stamp))
      static_cast<CBaseCharacterObject*>(held.Object)->ResolveSee(true);
}

// ---------------------------------------------------------------------------------------------
// Encounters

void CBaseCharacterObject::ResolveEncounters(int flags) {
  CObjectManager* manager = gObjectManager;
  if (!manager || Dead || Paralyzed) return;
  const CBaseCharacterTemplate* t = CharacterTemplate();
  const uint64_t stamp = manager->Registry.GetStamp(this);
  auto alive = [&] { return manager->Registry.IsAlive(this, stamp); };
  CLuaSystem* scripts = manager->ScriptHost;
  const CVector3 prev = PreviousPosition;
  const CVector3 cur(Position);
  const Vector from(prev.x, prev.y, prev.z, 1);
  const Vector to(cur.x, cur.y, cur.z, 1);

  // The zone around the start position.
  const float zone = t ? t->Zone_radius : 0.0f;
  if (!(flags & kSkipZone) && zone > 0) {
    const float reach = zone * zone;
    const bool was = (prev - StartPosition).length2() < reach;
    const bool now = (cur - StartPosition).length2() < reach;
    if (was != now && scripts) scripts->CallMethod(this, now ? "OnInside" : "OnOutside");
    if (!alive()) return;
  }

  // The trigger boxes near the move, each asked once. The character's own spheres are left out:
  // they stand for its reach towards others, which the spheres' step below tests. A box that
  // listens to the player alone is not asked about anyone else, which spares a crowd's moves the
  // walk over each other's spheres.
  const bool player = manager->IsOnPlayerCharactersList(this);
  {
    for (CTestBoxObject* b = manager->TestBoxes.first; b; b = b->TestBoxesNode.next) b->tested = 0;
    CScratchList<sSensedObject> boxes;
    auto collect = [&](CTestBoxObject* box) {
      if (box->tested || box->belongsTo == this) return;
      box->tested = 1;
      if (box->Check_for_player_only && !player) return;
      boxes.List.push_back({box, manager->Registry.GetStamp(box)});
    };
    if (CTerrain* terrain = manager->Terrain) {
      sTerrainBlockSlot* under = terrain->GetBlockSlotAt(from);
      sTerrainBlockSlot* next = CTerrain::IsSameBlock(from, to) ? nullptr : terrain->GetBlockSlotAt(to);
      for (sTerrainBlockSlot* slot : {under, next}) {
        for (int i = 0; slot && i < slot->Objects.count; ++i)
          if (slot->Objects.data[i]->kind & OBJ_TEST_BOX)
            collect(static_cast<CTestBoxObject*>(slot->Objects.data[i]));
      }
    }
    for (CTestBoxObject* b = manager->MoveableTestBoxes.first; b;
         b = b->MoveableTestBoxesNode.next)
      collect(b);
    for (const sSensedObject& held : boxes.List) {
      if (!alive()) return;
      if (manager->Registry.IsAlive(held.Object, held.Stamp))
        static_cast<CTestBoxObject*>(held.Object)->TestMovement(this, from, to);
    }
  }

  // The perception spheres, against the living characters of the grid cells within their reach.
  CTerrain* terrain = manager->Terrain;
  if (!terrain) return;
  for (int i = 0; i < kActionSpheres; ++i) {
    if (!alive()) return;
    auto* sphere = dynamic_cast<CTestSphereObject*>(GetLive(ActionSpheres[i]));
    if (!sphere) continue;
    const float reach = std::ceil(GetActionRange(i) / CTerrain::kBlockSize);
    int x0, x1, z0, z1;
    if (!GridReach(cur.x, reach, x0, x1) || !GridReach(cur.z, reach, z0, z1)) continue;
    CScratchList<sSensedObject> others;
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) {
        for (CBaseCharacterObject* c = terrain->GetBlockSlot(x, z)->FirstCharacter; c;
             c = c->TerrainSlotLink.Next)
          if (c != this && !c->Dead &&
              (!sphere->Check_for_player_only || manager->IsOnPlayerCharactersList(c)))
            others.List.push_back({c, manager->Registry.GetStamp(c)});
      }
    }
    const uint64_t sphereStamp = manager->Registry.GetStamp(sphere);
    for (const sSensedObject& held : others.List) {
      if (!alive() || !manager->Registry.IsAlive(sphere, sphereStamp)) break;
      if (manager->Registry.IsAlive(held.Object, held.Stamp))
        sphere->TestMovementAround(held.Object, from, to);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hearing and attention

void CBaseCharacterObject::RegisterStimulus(int kind, const CVector3& point, CBaseObject* source,
                                            float value) {
  // Kinds come from scripts; one without a record must not index past the eight.
  if (kind < 0 || kind >= kStimulusKinds) {
    CConsole::print(1, "%s: stimulus of unknown kind %d ignored", Name, kind);
    return;
  }
  if (Dead || Paralyzed || IsPlayerCharacter()) return;
  sStimulusRecord& record = StimulusRecords[kind];
  record.HeardTime = Now();
  record.Position = point;
  record.Source = source;
  record.Value = value;
  if (kind < kAttentionKindsBelow) HasAttention = true;
}

void CBaseCharacterObject::ResolveAttention() {
  CObjectManager* manager = gObjectManager;
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (Dead || Paralyzed || !t) return;
  const CGameTime now = Now();
  CLuaSystem* scripts = manager ? manager->ScriptHost : nullptr;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  auto alive = [&] { return !manager || manager->Registry.IsAlive(this, stamp); };
  const double attention = t->Attention_time;

  if (HasAttention) {
    bool expired = Passed(LastTimeSeenPlayer, attention, now);
    for (int k = kFirstHeardKind; k <= kLastAttentionKind && expired; ++k)
      expired = Passed(StimulusRecords[k].HeardTime, attention, now);
    if (expired) {
      // Cleared before the event, so a script that asks again from it gets no second one.
      HasAttention = false;
      for (sStimulusRecord& record : StimulusRecords) record.HeardTime = CGameTime::ZERO;
      LastTimeSeenPlayer = CGameTime::ZERO;
      if (scripts) scripts->CallMethod(this, "OnPlayerFled");
      if (!alive()) return;
    }
  }

  const double period = std::min(attention, double(t->Notification_time));
  for (int k = kFirstHeardKind; k < kStimulusKinds; ++k) {
    sStimulusRecord& record = StimulusRecords[k];
    if (!(record.HeardTime > record.NotifiedTime) || !Passed(record.NotifiedTime, period, now))
      continue;
    record.NotifiedTime = now;
    if (scripts) scripts->CallMethodNumber(this, "OnPlayerHeard", float(k));
    if (!alive()) return;
  }
}

void CBaseCharacterObject::ClearAttention() {
  for (sStimulusRecord& record : StimulusRecords) {
    record.HeardTime = CGameTime::ZERO;
    record.NotifiedTime = CGameTime::ZERO;
    record.Position = CVector3(0, 0, 0);
    record.Value = 0;
  }
  LastTimeSeenPlayer = CGameTime::ZERO;
  PlayerSeenEventTime = CGameTime::ZERO;
  NextObjectSightTime = CGameTime::ZERO;
  CGameTime longAgo;
  longAgo.Set(kNotificationReset);
  LastTimeNotificated = Now() - longAgo;
}

bool CBaseCharacterObject::GetLastTimeHeard(int kind, CGameTime*& time, CVector3*& position,
                                            int& chosen, CBaseObject*& source, float& value) {
  if (kind < 0 || kind >= kStimulusKinds) {
    NoStimulus = sStimulusRecord();
    chosen = 0;
    time = &NoStimulus.HeardTime;
    position = &NoStimulus.Position;
    source = nullptr;
    value = 0;
    return false;
  }
  chosen = kind;
  if (kind == kNoiseLatest) {
    // Strictly later replaces, so ties keep the lower kind; nothing later than the zero time
    // leaves kind 0.
    chosen = 0;
    CGameTime latest = CGameTime::ZERO;
    for (int k = kNoiseFirstHeard; k < kStimulusKinds; ++k) {
      if (StimulusRecords[k].HeardTime > latest) {
        latest = StimulusRecords[k].HeardTime;
        chosen = k;
      }
    }
  }
  sStimulusRecord& record = StimulusRecords[chosen];
  time = &record.HeardTime;
  position = &record.Position;
  source = GetLive(record.Source);
  value = record.Value;
  return true;
}
