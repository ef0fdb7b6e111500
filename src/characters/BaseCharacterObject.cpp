/*
 * Holds a character's life around its movement and actions: construction and destruction, the
 * staged start of a game, leaving and rejoining the world, and the reactions to animation events.
 * The start runs through OnStatus in the stages 0, 1 and 2, and ends stage 0 by starting the
 * movement and action machines. The object manager's lists, the terrain slot and other characters
 * all hold pointers to the character, so each way out of the world unhooks them. Script events can
 * delete the character, so the code that goes on after them first compares its registry stamp.
 */
#include "characters/BaseCharacterObject.h"

#include <algorithm>
#include <cmath>

#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "mesh/MeshModel.h"
#include "properties/DescribedClassRow.h"
#include "script/LuaSystem.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponTemplate.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/TestBoxObject.h"
#include "world/manager/WorldDialogs.h"

char gMovementDebugText[128] = "";

namespace {

// The turning speed of the settling step: high enough to finish any turn in one step.
// The speed limit of a settling step: none that matters, the carried velocity decides.
constexpr float kSettlingSpeed = 10000.0f;

// The terrain slot whose character list holds the character: the one under its position, else
// (it moved without being refiled) any slot that lists it.
sTerrainBlockSlot* FindCharacterSlot(CTerrain& terrain, CBaseCharacterObject* character) {
  // Walks the slot's linked list of characters; a null slot holds nobody, which lets the callers
  // pass on lookups that found no slot.
  auto holds = [character](sTerrainBlockSlot* slot) {
    if (!slot) return false;
    for (CBaseCharacterObject* c = slot->FirstCharacter; c; c = c->TerrainSlotLink.Next)
      if (c == character) return true;
    return false;
  };
  if (sTerrainBlockSlot* slot = terrain.GetBlockSlotAt(character->Position); holds(slot))
    return slot;
  // The full grid search is the slow way, taken only when the position's slot does not list the
  // character; the extra slot comes last. Finding the true slot matters, because a list left
  // holding a deleted character would be walked later.
  for (int x = 0; x < CTerrain::kGridSize; ++x)
    for (int z = 0; z < CTerrain::kGridSize; ++z)
      if (holds(terrain.GetBlockSlot(x, z))) return terrain.GetBlockSlot(x, z);
  return holds(terrain.GetExtraSlot()) ? terrain.GetExtraSlot() : nullptr;
}

}  // namespace

CBaseCharacterObject::CBaseCharacterObject() {
  kind |= OBJ_CHARACTER;
  TileBox = COctBox(COctElement(0, 0, 0), COctElement(2048, 2048, 2048));
  // An inverted box, with its minimum at the largest float and its maximum at the smallest, stands
  // for empty: the first point merged into it sets both ends. For x = 5, min(3.4e38, 5) and
  // max(-3.4e38, 5) both give 5.
  TileForm.min.Set(3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f, 1.0f);
  TileForm.max.Set(-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f, 1.0f);
  CurrentMatrix = locationMatrix;
  for (int i = 0; i < kDamageModifiers; ++i) {
    // This entry stays null for the object's whole life, so code that goes through the modifiers
    // has to test each pointer.
    if (i == kEmptyDamageModifier) continue;
    DamageModifiers[i] = CDamageModifier::Create(i);
  }
  // Owned by the character and deleted in the destructor.
  PathFollowing = new sPathFollowing;
  PathFollowing->Reset();
}

CBaseCharacterObject::~CBaseCharacterObject() {
  // Comes first, before PathFollowing and the rest of the state are taken down.
  WaitForPathCalculator();
  CObjectManager* manager = gObjectManager;
  // The role is asked for before the lists are left, since membership of the player list is one of
  // the two things that make a player. The targetter must not keep aiming for a character that is
  // gone.
  if (manager && IsPlayerCharacter()) {
    CTargetter& targetter = manager->Targetter;
    targetter.target = nullptr;
    targetter.mTarget = nullptr;
  }
  if (CMeshModel* model = GetCurrentMesh()) model->ResetProceduralBones();
  if (manager) {
    manager->RemoveObjectFromCharactersList(this);
    manager->RemoveObjectFromPlayerCharactersList(this);
    if (manager->Terrain)
      if (sTerrainBlockSlot* slot = FindCharacterSlot(*manager->Terrain, this))
        slot->RemoveCharacter(this);
  }
  delete flight;
  flight = nullptr;
  for (CDamageModifier*& modifier : DamageModifiers) {
    delete modifier;
    modifier = nullptr;
  }
  delete PathFollowing;
}

// Takes the pointer by reference and clears it when its object is dead, so that the next caller
// finds null without asking the registry again. The registry is asked by address, and the object
// itself is not read.
CBaseObject* CBaseCharacterObject::GetLiveObject(CBaseObject*& reference) {
  CObjectManager* manager = gObjectManager;
  // Without a manager nothing is registered, and nothing can have been deleted through it.
  if (reference && manager && !manager->Registry.IsAlive(reference)) reference = nullptr;
  return reference;
}

// Either sign is enough. The flag keeps the role while the character is out of the scene and off
// the list.
bool CBaseCharacterObject::IsPlayerCharacter() const {
  const CObjectManager* manager = gObjectManager;
  return PlayerCharacterFlag || (manager && manager->IsOnPlayerCharactersList(this));
}

// A carried character answers with its carrier, so that the two count as one owner of the shadow.
CBaseObject* CBaseCharacterObject::GetShadowOwner() {
  return Carrier ? static_cast<CBaseObject*>(Carrier) : this;
}

bool CBaseCharacterObject::IsOnPlayerCharactersList() const {
  return gObjectManager && gObjectManager->IsOnPlayerCharactersList(this);
}

// An index of -1 accepts a match with any of the spheres.
bool CBaseCharacterObject::HasActionSphere(const CBaseObject* box, int index) const {
  for (int i = 0; i < kActionSpheres; ++i)
    if ((index == -1 || index == i) && ActionSpheres[i] == box) return true;
  return false;
}

// Null when there is no template or one of another class; callers fall back to defaults.
const CBaseCharacterTemplate* CBaseCharacterObject::CharacterTemplate() const {
  return dynamic_cast<const CBaseCharacterTemplate*>(Template);
}

void CBaseCharacterObject::BindTemplate(CBaseTemplate* t) {
  CMeshObject::BindTemplate(t);
  if (CObjectManager* manager = gObjectManager) manager->AddObjectToCharactersList(this);
}

// The object is only compared by address and never read, so this also works for one that is
// already being destroyed. A new pointer member that can name another object needs its line here.
void CBaseCharacterObject::ClearReferencesTo(const CBaseObject* object) {
  if (CurrentMovementModeObject == object) CurrentMovementModeObject = nullptr;
  if (static_cast<const CBaseObject*>(CurrentActionModeWeapon) == object)
    CurrentActionModeWeapon = nullptr;
  if (CarriedCharacter == object) CarriedCharacter = nullptr;
  if (Carrier == object) Carrier = nullptr;
  if (static_cast<const CBaseObject*>(LastTakenItem) == object) LastTakenItem = nullptr;
  if (ChangeTarget == object) ChangeTarget = nullptr;
  if (StashedWeapon == object) StashedWeapon = nullptr;
  if (Platform == object) Platform = nullptr;
  // The character's weapons let go of a module that is gone.
  for (CBaseObject* child = objfirst; child; child = child->next) {
    auto* weapon = dynamic_cast<CWeaponObject*>(child);
    if (weapon && static_cast<const CBaseObject*>(weapon->CurrentAmmo) == object)
      weapon->CurrentAmmo = nullptr;
  }
}

void CBaseCharacterObject::ReplaceReference(uint32_t oldID, uint32_t newID) {
  CMeshObject::ReplaceReference(oldID, newID);
  ReplaceHeld(CurrentMovementModeObject, oldID, newID);
  ReplaceHeld(Platform, oldID, newID);
  ReplaceHeld(CarriedCharacter, oldID, newID);
  ReplaceHeld(Carrier, oldID, newID);
  for (sStimulusRecord& record : StimulusRecords) ReplaceHeld(record.Source, oldID, newID);
  // The selection belongs to the manager, not to this character, but is updated here too. Repeated
  // calls do no harm: after the first one the old ID no longer matches.
  if (CObjectManager* manager = gObjectManager) {
    ReplaceHeld(manager->SelectedObject, oldID, newID);
    ReplaceHeld(manager->SelectedItem, oldID, newID);
  }
}

// ---------------------------------------------------------------------------------------------
// Start of the game

void CBaseCharacterObject::OnStatus(int64_t time, int status, int transferred) {
  CMeshObject::OnStatus(time, status, transferred);
  // A nonzero transferred value marks a character brought over from a saved or earlier state. Such
  // a character keeps its items, its role and its damage modifiers; a new one gets them set up.
  const bool reloaded = transferred != 0;
  CObjectManager* manager = gObjectManager;
  const CBaseCharacterTemplate* t = CharacterTemplate();
  const CGameTime now(time);
  if (status == 0) {
    // 1. What a previous game left on the character.
    AnimationMovementControllerOn = false;
    IdleAnimationOverride.clear();
    AttackAnimationOverride.clear();
    DeathAnimationOverride.clear();
    IdleAnimationOverrideValue = 0;
    AttackAnimationOverrideValue = 0;
    CurrentMovementModeEndScript.clear();
    CarriedCharacter = nullptr;
    Carrier = nullptr;
    BlendObject(0, 0, 1);
    // 2. A reloaded character's lists come back; a player goes to the end of its list.
    if (reloaded && manager) {
      manager->AddObjectToCharactersList(this);
      if (IsPlayerCharacter()) {
        // Removing and adding again is what moves the player to the end. The role was tested
        // before the removal, and setting the flag afterwards keeps it for one known only by the
        // list.
        manager->RemoveObjectFromPlayerCharactersList(this);
        manager->AddObjectToPlayerCharactersList(this);
        PlayerCharacterFlag = true;
      }
    }
    // 3. The run-time state.
    PathFollowing->Reset();
    Moving = false;
    Platform = nullptr;
    DrawOffsetY = 0;
    DamageLook = 0;
    CurrentMatrix = locationMatrix;
    AtRest = false;
    HasAttention = false;
    AwareOfPlayer = false;
    TargettingEndTime = CGameTime::ZERO;
    LastTimeSeenPlayer = CGameTime::ZERO;
    // Puts the last notification 10000 s into the past, so that a wait measured from it has
    // already run out.
    CGameTime longAgo;
    longAgo.Set(10000.0);
    LastTimeNotificated = now - longAgo;
    MapColor = Vector(1, 1, 1, 1);
    for (sStimulusRecord& record : StimulusRecords) record = sStimulusRecord();
    PlayerSeenEventTime = CGameTime::ZERO;
    NextObjectSightTime = CGameTime::ZERO;
    OnGround = true;
    GroundSnap = true;
    // 4. A new character takes its role from the template.
    if (!reloaded && t) {
      SetPlayerCharacter(t->Player_character != 0);
      // Assigns the whole flag word, so that a new character starts with no flag but this one.
      AttackFlags = t->Flying ? AF_ATT_FLYING : 0;
    }
    // 5. Where it starts.
    PreviousPosition = CVector3(Position);
    StartPosition = CVector3(Position);
    SetStartingTile();
    AtRest = true;
    FallPending = false;
    FallTime = CGameTime::ZERO;
    CurrentVelocity = CVector3(0, 0, 0);
    CurrentAcceleration = CVector3(0, 0, 0);
    AdditionalVelocity = CVector3(0, 0, 0);
    for (sMovementTarget& target : PathFollowing->Targets) target.Reset();
    CurrentNodeVectorDestination = CVector3(0, 0, 0);
    // 6. A reloaded non-player keeps its saved modes.
    if (reloaded && !IsPlayerCharacter()) return;
    // 7. A new character's start.
    if (!reloaded) {
      CreateCarriedItems('s');
      // Has to be cleared before step 8, because StartAction ignores a dead character.
      Dead = 0;
      Hypnotised = false;
      Paralyzed = false;
      for (CDamageModifier* modifier : DamageModifiers)
        if (modifier) modifier->Reset();
      DialogOwnerEnabled = true;
      DialogPlayerEnabled = true;
      MovementDeflectionPriority = 0;
    }
    // 8. Both starts run in full from modes that match none.
    CurrentActionModeAttack = nullptr;
    CurrentActionModeWeaponTemplate = nullptr;
    CurrentActionModePhase = 0;
    // With -1 as the action mode, CanChangeAction accepts any start.
    CurrentMovementMode = -1;
    CurrentActionMode = -1;
    // Movement comes before the action: the free mode plans its idle activity only when the
    // movement mode is already MM_RUN.
    StartMovement(MM_RUN, Vector(0, 0, 0, 0));
    CurrentActionModeFlags = 0;
    StartAction(AM_FREE);
    LastUpdatePosition = CVector3(Position);
    return;
  }
  if (status == 1) {
    // Only a new character makes its spheres here.
    if (!reloaded) CreatePerceptionSpheres(time);
    return;
  }
  if (status == 2) {
    PreviousPosition = CVector3(Position);
    StartPosition = CVector3(Position);
    // The selection needs the carried items, which stage 0 created. A reloaded character keeps
    // what it had in hand.
    if (!reloaded) AutoselectItems(false);
  }
}

void CBaseCharacterObject::CreatePerceptionSpheres(int64_t time) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  static const char* const kEnter[kActionSpheres] = {"OnEnterAS0", "OnEnterAS1"};
  static const char* const kExit[kActionSpheres] = {"OnExitAS0", "OnExitAS1"};
  for (int i = 0; i < kActionSpheres; ++i) {
    const float radius = GetActionRange(i);
    // Written as a negation so that a range that is not a number is refused along with zero and
    // negative ones.
    if (!(radius > 0)) continue;
    auto* sphere =
        dynamic_cast<CTestBoxObject*>(manager->SpawnObjectByTemplateName("TestSphere", this));
    if (!sphere) continue;
    sphere->Setup(kEnter[i], kExit[i], true, Vector(radius, 0, 0, 0), this);
    // The spheres of non-players react to players only; those of a player react to everybody.
    sphere->Check_for_player_only = IsPlayerCharacter() ? 0 : 1;
    // A long owner's name gives way to the prefix scripts know the sphere by.
    std::snprintf(sphere->Name, sizeof sphere->Name, "SYS:TSHEAR:%d:%.*s", i,
                  kNameLength - int(sizeof "SYS:TSHEAR:0:" - 1), Name);
    // The three lists make the sphere take part in the tests, mark it as temporary and have it
    // updated; the character itself keeps just a plain pointer to it.
    manager->AddObjectToMoveableTestBoxesList(sphere);
    manager->AddObjectToTemporaryList(sphere);
    manager->AddObjectToUpdateList(sphere);
    ActionSpheres[i] = sphere;
    // The sphere is made during the character's own start, so its starting status is sent to it
    // here by hand.
    sphere->OnStatus(time, 0, 0);
    sphere->ModifyClass("+System");
  }
}

// ---------------------------------------------------------------------------------------------
// Leaving the world

void CBaseCharacterObject::OnDelete() {
  ClearMark();
  CMeshObject::OnDelete();
  if (gWorldDialogs) gWorldDialogs->RemoveParticipant(this);
  if (CObjectManager* manager = gObjectManager) {
    // A carrier and its load point at each other, so both directions are cleared in every listed
    // character. Otherwise the partner would go on using a deleted object.
    for (CBaseCharacterObject* c = AsCharacter(manager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      if (c->CarriedCharacter == this) c->CarriedCharacter = nullptr;
      if (c->Carrier == this) c->Carrier = nullptr;
    }
  }
}

void CBaseCharacterObject::RemoveFromScene() {
  // Every rider leaves its platform, player or not: the platform would move a deleted rider.
  if (auto* platform = dynamic_cast<CMeshObject*>(GetLive(Platform))) platform->RemoveRider(this);
  Platform = nullptr;
  CObjectManager* manager = gObjectManager;
  // Done before the base class takes the character out, while its position can still lead to the
  // slot.
  if (manager && manager->Terrain)
    if (sTerrainBlockSlot* slot = FindCharacterSlot(*manager->Terrain, this))
      slot->RemoveCharacter(this);
  // Only the pointers are dropped. The spheres are not deleted here; they stay on the manager's
  // temporary list.
  for (CTestBoxObject*& sphere : ActionSpheres) sphere = nullptr;
  if (manager) {
    manager->RemoveObjectFromCharactersList(this);
    // The player flag stays, so that the character rejoins the list when it comes back.
    if (manager->IsOnPlayerCharactersList(this)) PlayerCharacterFlag = true;
    manager->RemoveObjectFromPlayerCharactersList(this);
  }
  CMeshObject::RemoveFromScene();
}

void CBaseCharacterObject::ResetForActivation() {
  CMeshObject::ResetForActivation();
  CheckLoadedReferences();
  // The matrix used for movement is brought back in line with the object's location.
  CurrentMatrix = locationMatrix;
}

// ---------------------------------------------------------------------------------------------
// Roles and switches

void CBaseCharacterObject::SetPlayerCharacter(bool isPlayer) {
  CObjectManager* manager = gObjectManager;
  // Flag, player list and script class say the same thing and are changed together; changing one
  // alone would let IsPlayerCharacter and the scripts disagree.
  PlayerCharacterFlag = isPlayer;
  if (isPlayer) {
    if (manager) manager->AddObjectToPlayerCharactersList(this);
    ModifyClass("+#PC;-NPC");
  } else {
    if (manager) manager->RemoveObjectFromPlayerCharactersList(this);
    ModifyClass("-#PC;+NPC");
  }
}

bool CBaseCharacterObject::TotalDisable(bool flag, bool subtree) {
  // A player cannot be disabled, and the false answer tells the caller that nothing was done.
  if (IsPlayerCharacter()) return false;
  if (CObjectManager* manager = gObjectManager) {
    if (flag) {
      manager->RemoveObjectFromCharactersList(this);
      manager->RemoveObjectFromAnimatedList(this);
    } else {
      manager->AddObjectToCharactersList(this);
      manager->AddObjectToAnimatedList(this);
    }
  }
  if (!flag) {
    // On the way back the animation channels run again and the stored pose is marked invalid, so
    // that it is computed afresh instead of being shown as it was when the character was switched
    // off.
    for (sAnimChannel& channel : channels) channel.paused = 0;
    currentPose.valid = 0;
    poseFlags = 0;
  }
  CBaseObject::TotalDisable(flag, subtree);
  return true;
}

void CBaseCharacterObject::SetAttackFlag(int mask, bool on) {
  if (mask == 0) return;
  if (on) {
    AttackFlags |= mask;
  } else {
    AttackFlags &= ~mask;
  }
  // The ground handling follows only when the mask is exactly the flying flag; a mask that
  // combines it with others just changes the bits.
  if (mask != AF_ATT_FLYING) return;
  GroundSnap = !on;
  // Moving to its own position, now with ground snapping on, puts a character that stops flying
  // back on the ground.
  if (!on) MoveToPosition(Position, GroundMaterial, GetLive(Platform), 1);
}

void CBaseCharacterObject::SetCarriedCharacter(CBaseCharacterObject* carried, int value,
                                               const CVector3& first, const CVector3& second) {
  // The old load is let go first, even when the same character is passed again: it loses its
  // carrier and the flying flag, and drops to the ground. Passing null does only this part.
  if (CBaseCharacterObject* old = GetLive(CarriedCharacter)) {
    old->Carrier = nullptr;
    old->GroundSnap = true;
    old->AttackFlags &= ~AF_ATT_FLYING;
    old->MoveToPosition(old->Position, old->GroundMaterial, old->GetLive(old->Platform), 1);
  }
  CarriedCharacter = carried;
  CarriedValue = value;
  CarriedOffset = first;
  CarriedRotation = second;
  if (carried) {
    // A carried character must neither snap to the ground nor fall, as its place comes from the
    // carrier.
    carried->GroundSnap = false;
    carried->AttackFlags |= AF_ATT_FLYING;
    carried->Carrier = this;
  }
}

void CBaseCharacterObject::CopyStateFrom(CBaseCharacterObject* old) {
  if (!old) return;
  Dead = old->Dead;
  for (int i = 0; i < kDamageModifiers; ++i) {
    // Only entries both hold: entry 8 never holds one.
    if (!DamageModifiers[i] || !old->DamageModifiers[i]) continue;
    delete DamageModifiers[i];
    // Ownership moves over: this character's own modifier is deleted, and the old character's
    // entry becomes null so that its destructor does not delete the modifier a second time.
    DamageModifiers[i] = old->DamageModifiers[i];
    old->DamageModifiers[i] = nullptr;
    // The modifier still refers to the old character and is told of the change.
    DamageModifiers[i]->OnObjectReplaced(old, this);
  }
  DialogOwnerEnabled = old->DialogOwnerEnabled;
  DialogPlayerEnabled = old->DialogPlayerEnabled;
  HasAttention = old->HasAttention;
  LastTimeSeenPlayer = old->LastTimeSeenPlayer;
  PlayerSeenEventTime = old->PlayerSeenEventTime;
  NextObjectSightTime = old->NextObjectSightTime;
  for (int i = 0; i < kStimulusKinds; ++i) StimulusRecords[i] = old->StimulusRecords[i];
  PreviousPosition = old->PreviousPosition;
  StartPosition = old->StartPosition;
}

void CBaseCharacterObject::StartDamageEffect(int kind, float value, float duration) {
  // Entry 8 holds no modifier, and scripts pass any number.
  if (kind < 0 || kind >= kDamageModifiers || !DamageModifiers[kind]) return;
  DamageModifiers[kind]->Start(this, value, duration);
}

void CBaseCharacterObject::PlayDamageEffects() {
  // A modifier's script event may remove the character.
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  // Asks with the address and the stamp taken at the start, so it can be called when the character
  // no longer exists.
  auto alive = [&] { return !manager || manager->Registry.IsAlive(this, stamp); };
  for (CDamageModifier* modifier : DamageModifiers) {
    if (!modifier) continue;
    if (modifier->Active) {
      // The update comes before the test of the end time, so that a modifier gets one last update
      // in the frame in which it runs out.
      modifier->Update(this);
      if (!alive()) return;
      if (gGlobalTimer.GetTime() > modifier->EndTime) {
        modifier->Stop(this);
        if (!alive()) return;
      }
    }
    // Independent of Active: the elements of a modifier that has stopped go on being updated for
    // as long as it has some.
    if (modifier->HasElements) modifier->UpdateElements(this);
  }
}

void CBaseCharacterObject::RestartDamageEffects() {
  const CGameTime now = gGlobalTimer.GetTime();
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  for (CDamageModifier* modifier : DamageModifiers) {
    if (!modifier || !modifier->Active) continue;
    // A modifier whose source is gone takes the character itself as its source before it is
    // started again.
    if (!modifier->GetSource()) modifier->SetSource(this);
    modifier->Restart(now);
    if (manager && !manager->Registry.IsAlive(this, stamp)) return;
  }
}

// StartAttack asks this before anything else, so an active modifier of this kind refuses attacks
// even without ammunition.
bool CBaseCharacterObject::IsAttackForbidden() const {
  const CDamageModifier* m = DamageModifiers[CDamageModifier::kForbidAttack];
  return m && m->Active;
}

bool CBaseCharacterObject::IsInDialog() const {
  return gWorldDialogs && gWorldDialogs->IsParticipant(this);
}

void CBaseCharacterObject::GenerateNoise(int kind, const CVector3& point, float loudness) {
  // The character's multiplier scales the range: with 0.5, a loudness of 10 is passed on as 5.
  CMeshObject::GenerateNoise(kind, point, loudness * NoiseRangeMultiplier);
}

void CBaseCharacterObject::TeleportV(const Vector& position, const Vector& rotation,
                                     int keepMotion) {
  StartPosition = CVector3(Position);
  // The current movement target is dropped, or the character would set off back to where it was
  // heading before the jump.
  PathFollowing->Targets[0].Reset();
  CurrentNodeVectorDestination = CVector3(0, 0, 0);
  MoveToPosition(position, GroundMaterial, GetLive(Platform));
  SetRotation(rotation);
  // Start and previous position are both set to the new place, so that the jump does not look like
  // distance covered in this frame.
  StartPosition = CVector3(Position);
  PreviousPosition = CVector3(Position);
  // A nonzero value clears velocity and acceleration and leaves the character at rest. With zero
  // the velocities stay untouched and the starting tile is looked up for the new place.
  if (keepMotion) {
    CurrentVelocity = CVector3(0, 0, 0);
    CurrentAcceleration = CVector3(0, 0, 0);
    AdditionalVelocity = CVector3(0, 0, 0);
    AtRest = true;
  } else {
    SetStartingTile();
  }
  CConsole::print("%s teleported [%f,%f,%f]", Name, Position.x, Position.y, Position.z);
  TurnCameraIfPlayer();
  CObjectManager* manager = gObjectManager;
  // Sight is worked out again from the new place, but only when there is a player character at
  // all.
  if (manager && manager->PlayerCharacters.first) ResolveSee(false);
}

// ---------------------------------------------------------------------------------------------
// Animation events

bool CBaseCharacterObject::OnNotify(const eventtype& event, const sEValue& source,
                                    const sEValue& object) {
  // The base may delete the character in its script call.
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  if (CMeshObject::OnNotify(event, source, object)) return true;
  // A deleted character counts the event as handled, so that nothing below reads its fields.
  if (manager && !manager->Registry.IsAlive(this, stamp)) return true;
  const int32_t code = event.code;
  auto is = [code](const char* name) { return code == gEventNames.GetCode(name); };
  const CGameTime now(GetGameTicks());
  if (is("!ACTION")) {
    auto* item = dynamic_cast<CItemObject*>(GetLive(CurrentMovementModeObject));
    // The reference is cleared before the script runs, so that a second event of the same
    // animation cannot use the item again.
    CurrentMovementModeObject = nullptr;
    if (item && manager && manager->ScriptHost) manager->ScriptHost->CallMethod(item, "OnUse");
    return true;
  }
  if (is("DEATH")) {
    CreateCarriedItems('d');
    SendEventToObjectEffects(this, code);
    for (CDamageModifier* modifier : DamageModifiers)
      if (modifier) modifier->SendEvent(code);
    // Answers false although work was done, which leaves the event open to further handling; the
    // other events recognised here answer true.
    return false;
  }
  // Can only bring a pending switch forward. For a switch due at 10.0 s, an event at 9.4 s makes
  // it 9.4 s. Once PlayAction has carried the switch out the time is zero, and a late event has no
  // effect.
  auto switchNow = [&](int mode) {
    if (CurrentActionMode == mode && now < CurrentActionModeSwitchTime)
      CurrentActionModeSwitchTime = now;
  };
  if (is("!ATTACK")) {
    switchNow(AM_ATTACK);
    return true;
  }
  // Tries the names SFX-PHASE-0 to SFX-PHASE-3 and passes the matching number to the running
  // attack.
  for (int phase = 0; phase < 4; ++phase) {
    char name[16];
    std::snprintf(name, sizeof name, "SFX-PHASE-%d", phase);
    if (!is(name)) continue;
    StartAttackPhase(phase);
    return true;
  }
  if (is("!SFX-WEAPON-SHOW")) {
    switchNow(AM_DRAW_WEAPON);
    return true;
  }
  if (is("!SFX-WEAPON-HIDE")) {
    switchNow(AM_HIDE_WEAPON);
    return true;
  }
  // One event serves both directions: the movement mode tells whether the hand has reached the
  // ground to take the item or to put it down. In any other mode the item is only forgotten.
  if (is("!PICKUP")) {
    auto* item = dynamic_cast<CItemObject*>(GetLive(CurrentMovementModeObject));
    CurrentMovementModeObject = nullptr;
    if (item && CurrentMovementMode == MM_PICKUP_GROUND) {
      TakeItem(item, false, -1, nullptr);
    } else if (item && CurrentMovementMode == MM_DROP_TO_GROUND) {
      DropItem(item, -1, 0, 0);
    }
    return true;
  }
  if (is("!DLGANIMEND")) {
    if (CurrentActionMode == AM_IMPORTANT_MOVEMENT) {
      CurrentActionModeFlags = 0;
      StartAction(AM_FREE);
    }
    // The character is taken out of rest for a single step with no movement of its own, so that it
    // settles where the animation has left it, and is put back to rest afterwards.
    AtRest = false;
    MoveAndRotateCharacter(CVector3(0, 0, 0), kSettlingSpeed, 0, 0, 0);
    AtRest = true;
    return true;
  }
  return false;
}

void CBaseCharacterObject::CreateCarriedItems(char section) {
  // The section letter picks the part of the template's item list: 's' is used at a new
  // character's start and 'd' at its death. Without a template nothing is created.
  if (const CBaseCharacterTemplate* t = CharacterTemplate())
    CreateCarriedItems(this, t->Carried_items.c_str(), section, nullptr);
}

void CBaseCharacterObject::StartAttackPhase(int phase) {
  // An animation may send its phase event when no attack is running; the event is then ignored.
  if (CCombatEffect* attack = CurrentActionModeAttack) attack->StartPhase(phase);
}

// Only -1 is replaced, by the category of the weapon in hand; with no weapon or no template it
// becomes 0. Any other number passes through unchanged.
int CBaseCharacterObject::ResolveAnimationUniid(int uniid) const {
  if (uniid != -1) return uniid;
  const auto* weapon = dynamic_cast<const CWeaponObject*>(CurrentWeapon);
  const auto* weaponTemplate =
      weapon ? dynamic_cast<const CWeaponTemplate*>(weapon->Template) : nullptr;
  return weaponTemplate ? static_cast<int>(weaponTemplate->Category) : 0;
}

// An index other than 0 or 1, or a missing template, gives 0, and CreatePerceptionSpheres makes no
// sphere for that.
float CBaseCharacterObject::GetActionRange(int which) const {
  const CBaseCharacterTemplate* t = CharacterTemplate();
  if (!t) return 0;
  if (which == 0) return t->Action_range_0;
  if (which == 1) return t->Action_range_1;
  return 0;
}

// A null name ends the override, since it is stored as an empty string.
void CBaseCharacterObject::OverrideIdleAnimation(const char* name, int value) {
  IdleAnimationOverride = name ? name : "";
  IdleAnimationOverrideValue = value;
}

void CBaseCharacterObject::OverrideAttackAnimation(const char* name, int value) {
  // ChooseAttackAnimation tests this string alone: as long as it is not empty, it replaces every
  // directional and special attack.
  AttackAnimationOverride = name ? name : "";
  AttackAnimationOverrideValue = value;
}

void CBaseCharacterObject::OverrideDeathAnimation(const char* name) {
  DeathAnimationOverride = name ? name : "";
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBaseCharacterObject, CMeshObject> kBaseCharacterObjectRow(
    "CBaseCharacterObject", 27);

}  // namespace
