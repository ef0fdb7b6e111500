// The character. So far its kind and its nodes of the PlayerCharacters and Characters lists;
// characters come with the character code.
#pragma once

#include <atomic>
#include <string>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "mesh/EventNames.h"
#include "terrain/Terrain.h"
#include "world/BoundingBox.h"
#include "world/MeshObject.h"
#include "world/OctBox.h"

class CBaseTemplate;
class CItemObject;
class CPathCalculator;
class CPathfinder;
class CTestBoxObject;
class CWeaponObject;
struct sThreadMessage;

// Completes a take of an item: called with the item the take produced and a message buffer (the
// split request's own, or an empty one).
typedef void (*ItemTakenCallback)(CBaseObject* item, sThreadMessage& message);

// A player's action request, as the player control hands it to the character.
enum ePlayerAction : int32_t {};

class CBaseCharacterObject : public CMeshObject {
 public:
  CBaseCharacterObject() { kind |= OBJ_CHARACTER; }
  ITEM_CLASS(CBaseCharacterObject)
  // Leaves the character lists: the world update walks them.
  ~CBaseCharacterObject() override;
  // Binding, the start-of-game statuses, leaving the scene and the character's save items. So far
  // the mesh object's; the character's own steps come with the character code.
  void BindTemplate(CBaseTemplate* t) override { CMeshObject::BindTemplate(t); }
  void OnStatus(int64_t time, int status, int transferred) override {
    CMeshObject::OnStatus(time, status, transferred);
  }
  void RemoveFromScene() override { CMeshObject::RemoveFromScene(); }
  void Serialize(CChunkFile& file) override { CMeshObject::Serialize(file); }
  // The per-frame update around the character's "GameUpdate" script call; they come with the
  // character code.
  virtual void ResetFrameFlags() {}
  virtual void UpdateFrame(const CGameTime& time) {}
  // The player's movement request for this frame: a wish vector, a turn in degrees, a reserved
  // value and the MOVE flags; a zero wish makes it stand. Returns the movement step's result
  // flags. The player's action request (a command number) comes beside it. Both come with the
  // character code.
  virtual int ControlPlayerMovement(const Vector& wish, float turn, float reserved, int flags) {
    return 0;
  }
  virtual void ControlPlayerAction(int command) {}
  // Moves the character to a world point, onto the platform when one is given. So far it sets
  // the position; walking, platforms and the encounter checks come with the character code.
  virtual void MoveToPosition(const Vector& position, int flags, CBaseObject* platform) {
    SetPosition(WorldToParentSpace(position));
  }

  // Perception as objects reach it; the rest of perception comes with the character code.
  // Records a stimulus of a kind (0 to 7) heard at the point from the source.
  virtual void RegisterStimulus(int kind, const CVector3& point, CBaseObject* source,
                                float value) {}
  // The Weapon_type of the weapon in hand, 0 without one.
  virtual int GetCurrentWeaponMode() const;
  // The object is being deleted: the character's own references to it go.
  virtual void ClearReferencesTo(const CBaseObject* object);

  // Game start and level transfers; they come with the character code. The two placement calls
  // every character gets once the carried objects have arrived: its start position, then its
  // start tile (false when the final cell is not valid).
  virtual void SetStartPosition() { StartPosition = CVector3(Position); }
  virtual bool SetStartingTile() { return true; }
  // Restarts every damage-effect slot (of eleven) that holds an active effect.
  virtual void RestartDamageEffects() {}
  // Unless the character is dead, every non-player character re-checks what it sees.
  virtual void ResolveSeeForAll() {}
  // Leaves the rider list of the platform it rode; the riding link is cleared.
  virtual void LeavePlatform() { Platform = nullptr; }
  // The speed of a movement kind (0 ground) for the MOVE flags, and one movement step.
  virtual float GetMovementSpeed(int kind, int flags) const { return 0; }
  virtual void MoveAndRotateCharacter(const Vector& wish, float speed) {}

  // The change into another object: the successor takes the state over, starts a movement mode
  // with a vector, and checks its weapon.
  virtual void CopyStateFrom(CBaseCharacterObject* old) {
    for (int i = 0; i < kStimulusKinds; ++i) StimulusRecords[i] = old->StimulusRecords[i];
    StartPosition = old->StartPosition;
  }
  virtual void StartMovement(int mode, const Vector& vector);  // MovementModes.cpp
  // Puts the weapon in hand away and takes this one (none: no weapon in hand).
  virtual void SetCurrentWeapon(CBaseObject* weapon);
  // Chooses the weapon in hand (unless kept) and the places of the carried items.
  virtual void AutoselectItems(bool keepWeapon);
  // Whether the weapon in hand may be used by this character; without weapons, always.
  virtual bool CanUseCurrentWeapon() const { return true; }
  // What the world pass draws for a visible character beside its model, by stage.
  virtual void DrawExtras(int stage) {}

  // ---- Operations scripts reach. Where the rule is small it is kept here; the movement, action,
  // perception, inventory and animation machinery behind the rest comes with the character code,
  // and these stand-ins change nothing.
  virtual bool IsInDialog() const { return false; }
  // Plays a standard animation (uniid) of a weapon category (-1: the weapon in hand's) on the
  // channels of the mask; answers the longest length started (CharacterAnimation.cpp).
  virtual float ActivateAnimationByUniidIfDiff(int mask, int uniid, int flags,
                                               const eventtype& endEvent, int category, int step,
                                               int steps);
  // The animation set an uniid stands for: -1 is the current weapon template's Category (0
  // without a weapon).
  int ResolveAnimationUniid(int uniid) const;
  virtual float GetAnimationTimeByUniid(int uniid);
  // On: the PlayerCharacters list and the class words "+#PC;-NPC"; off: the reverse.
  virtual void SetPlayerCharacter(bool isPlayer);
  // The template's Action_range_0 or Action_range_1; 0 for any other index.
  float GetActionRange(int which) const;
  const COctBox& GetTileBox() const override { return TileBox; }
  // Keeps TileBox on the cells at the character's position: XZ_tiles wide around its cell and
  // Y_tiles high from it (one cell when dead). Squatting and the animation-movement controller
  // come with the character code.
  void UpdateTileBox() override;
  void GetTileForm(CBoundingBox& box) const override { box = TileForm; }
  // The boxes the character would take at another position: so far its current ones moved
  // along (the tile box by whole tiles of 5 units).
  virtual COctBox GetTileBoxV(const CVector3& at) const;
  virtual CBoundingBox GetTileFormV(const CVector3& at) const;
  virtual void PlayMovement();  // MovementModes.cpp
  void SetCurrentMovementModeEndScript(const char* script) {
    CurrentMovementModeEndScript = script ? script : "";
  }
  virtual void StartAction(int mode) {}
  virtual void PlayAction() {}
  static constexpr int kDamageModifiers = 11;
  // Starts the damage modifier of the kind (0 to 10; entry 8 holds none).
  virtual void StartDamageEffect(int kind, float a, float b) {}
  virtual void PlayDamageEffects() {}
  void OverrideIdleAnimation(const char* name, int value);
  void OverrideAttackAnimation(const char* name, int value);
  void OverrideDeathAnimation(const char* name);
  // Lets go of the character carried so far and carries the new one (none: nothing).
  virtual void SetCarriedCharacter(CBaseCharacterObject* carried, int value, const CVector3& first,
                                   const CVector3& second);
  virtual int MoveAndRotateCharacter(const CVector3& move, float a, int flags, float turn,
                                     float unused) {
    return 0;
  }
  virtual int TryToMoveTowardsPoint(CVector3 point, CBaseObject* target, float a, float b,
                                    int flags, int e) {
    return 0;
  }
  virtual bool TryToRotateTowardsPoint(CVector3 point) { return false; }
  virtual bool CanChangeAction(int mode) const { return true; }
  virtual void StartAnimationMovementController() {}
  virtual void StopAnimationMovementController() {}
  // Takes the item (count -1: all of it), merging it into a carried stack unless noMerge is set;
  // a part of an item someone else holds is split off. Whether the item (or stack) was taken.
  virtual bool TakeItem(CItemObject* item, bool noMerge, float count, ItemTakenCallback callback);
  // Puts a carried item down the distances in front and to the left of the character.
  virtual void DropItem(CItemObject* item, float unused, float forward, float left);
  // The carried weapon rated best against the target, or none.
  virtual CWeaponObject* GetBestCarriedWeapon(CBaseObject* target);
  virtual void UseItem(CItemObject* item);
  virtual float GetCurrentVisibilityRange(bool unused) const { return 0; }
  virtual bool IsInVisibilityRange(const CBaseObject* object) const { return false; }
  // Sets or clears the bits of the mask in AttackFlags.
  virtual void SetAttackFlag(int mask, bool on);
  virtual void ResolveEncounters(int p) {}
  virtual void ResolveSee(bool flag) {}
  virtual void ResolveAttention() { HasAttention = false; }
  // Every stimulus record back to the null time and no source.
  void ClearAttention();
  // The stimulus record of the kind (NOISE_LATEST 1: the latest of kinds 2 to 7, ties to the
  // lower kind, kind 0 when none is later than the null time). False for a kind without a record.
  bool GetLastTimeHeard(int kind, CGameTime*& time, CVector3*& position, int& chosen,
                        CBaseObject*& source, float& value);
  virtual void ClearMark() {}
  virtual void SetMark(const CVector3& at, float extent) {}

  static constexpr int MM_CHANGE_END = 22;
  static constexpr int kFlyingAttackFlag = 4;  // AF_ATT_FLYING
  static constexpr int kNoiseLatest = 1;       // NOISE_LATEST
  static constexpr int kNoiseFirstHeard = 2;   // NOISE_PC_MOVES, the first kind NOISE_LATEST reads
  uint8_t Dead = 0;
  CTestBoxObject* HeldTestBox = nullptr;  // the test box the character holds (its zone), if any
  // The spheres of the character's two action ranges, children of the character; none until
  // the character makes them.
  static constexpr int kActionSpheres = 2;
  CTestBoxObject* ActionSpheres[kActionSpheres] = {};
  CBaseObject* Platform = nullptr;  // what the character stands on and rides
  CBaseObject* CurrentWeapon = nullptr;
  int32_t ChangeAnimationsOff = 0;  // the value a change request hands over

  // One record per stimulus kind.
  struct sStimulusRecord {
    CGameTime HeardTime;
    CGameTime NotifiedTime;
    CVector3 Position{0, 0, 0};
    CBaseObject* Source = nullptr;
    float Value = 0;
  };
  static constexpr int kStimulusKinds = 8;
  sStimulusRecord StimulusRecords[kStimulusKinds];
  CVector3 StartPosition{0, 0, 0};  // the position at game start: the centre of the zone
  // The character's own hearing multiplier counts while its switch is on.
  float HearingMultiplier = 1.0f;
  uint8_t HearingMultiplierOn = 0;

  // The movement state the camera control reads beside the movement mode (3 crouched) and the
  // crouch kind below: the offset of the ground below the position (the model is drawn lowered
  // by it), and whether the character moved this frame or recently.
  float DrawOffsetY = 0.0f;
  // Added to the heights of the character's boxes (and taken off a segment's heights) when the
  // map's queries test the character.
  float VerticalOffset = 0.0f;
  bool MovedThisFrame = false;
  bool Moving = false;

  // What the mesh drawing reads of a character, written by the character code: the ground plane
  // its projected shadow falls on (a, b, c, d of a x + b y + c z + d = 0) and the height of its
  // vertex flare above its position.
  Vector ShadowPlane{0, 1, 0, 0};
  float FlareHeight = 0.0f;

  sListNode<CBaseCharacterObject> PlayerCharactersNode;
  sListNode<CBaseCharacterObject> CharactersNode;
  // ---- Path requests. The path finder's thread searches with the pathfinder and owns the list
  // links; the path state hands its result over (ePathState, navigation/PathCalculator.h).
  std::atomic<int32_t> PathState{0};
  CPathfinder* Pathfinder = nullptr;  // owned
  Dynarray<CVector3> PathPoints;
  int32_t WaypointIndex = 0;
  Dynarray<COctElement> SearchCells;  // the display copy, under the calculator's cells lock
  uint8_t InRequestList = 0;
  CBaseCharacterObject* RequestPrev = nullptr;
  CBaseCharacterObject* RequestNext = nullptr;
  CPathCalculator* PathCalculator = nullptr;  // the one the last request went to
  // What the path finder's thread still holds of the character: messages about it not yet
  // handled, and its place in the list. The destructor waits until it is 0.
  std::atomic<int32_t> PathRequestPending{0};
  // What the statistics overlay shows of the character's path requests; the character's path
  // following sets them when it comes: on the item list, the second path flag, and the request
  // flags (1 by the character, 2 private, 4 outside).
  uint8_t OnItemList = 0;
  uint8_t PathSecondFlag = 0;
  int32_t PathRequestFlags = 0;

  // ---- The character's own state, under the names scripts use.
  bool Hypnotised = false;
  bool Paralyzed = false;
  int32_t AttackFlags = 0;
  bool HasAttention = false;
  int32_t Crouching = 0;
  bool Running = true;
  bool JumpEnabled = true;
  bool HitEnabled = true;
  float NoiseRangeMultiplier = 1.0f;
  bool InfiniteAmmo = false;
  bool OnGround = false;
  bool AwareOfPlayer = false;
  int32_t MarkExtent = 0;
  int32_t MovementDeflectionPriority = 0;
  int32_t CurrentTTMTPInfo = 0;
  int32_t CurrentMovementMode = 0;
  CGameTime CurrentMovementModePhaseTime;
  CBaseObject* CurrentMovementModeObject = nullptr;
  CVector3 CurrentMovementModeStartDir{0, 0, 0};
  CVector3 CurrentMovementModeEndDir{0, 0, 0};
  float CurrentMovementModeEndHeight = 0.0f;
  std::string CurrentMovementModeEndScript;
  int32_t CurrentActionMode = 0;
  int32_t CurrentActionModeFlags = 0;
  int32_t CurrentActionModePhase = 0;
  int32_t CurrentActionModeRepetition = 0;
  CWeaponObject* CurrentActionModeWeapon = nullptr;
  Matrix CurrentMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  CVector3 CurrentNodeVectorDestination{0, 0, 0};
  CVector3 CurrentVelocity{0, 0, 0};
  CVector3 CurrentAcceleration{0, 0, 0};
  CVector3 AdditionalVelocity{0, 0, 0};
  CGameTime LastTimeSeenPlayer;
  CGameTime LastTimeNotificated;
  Vector MapColor{1, 1, 1, 1};
  COctBox TileBox;
  CBoundingBox TileForm;
  CBaseCharacterObject* CarriedCharacter = nullptr;
  int32_t CarriedValue = 0;
  CVector3 CarriedOffset{0, 0, 0};
  CVector3 CarriedRotation{0, 0, 0};
  CBaseCharacterObject* Carrier = nullptr;
  // The override animations: a name (empty for none) and, for idle and attack, a value.
  std::string IdleAnimationOverride;
  std::string AttackAnimationOverride;
  std::string DeathAnimationOverride;
  int32_t IdleAnimationOverrideValue = 0;
  int32_t AttackAnimationOverrideValue = 0;
  // The character list of the block slot it stands in.
  sTerrainSlotLink TerrainSlotLink;

  // ---- inventory and carried items ----
  // The first carried weapon of the template, or none.
  CWeaponObject* FindCarriedWeapon(const CBaseTemplate* weaponTemplate) const;
  // The Category of the weapon in hand, 0 without one.
  int GetCurrentWeaponSubMode() const;
  // Creates the items of one section ('s', 'p' or 'd') of a carried-items description for the
  // character; with an out list only the template slots of every entry are collected (the
  // character may then be none). roll is the chance roll 0 to 99; -1 draws it. False when the
  // description is bad (logged only with a character).
  static bool CreateCarriedItems(CBaseCharacterObject* character, const char* text, char section,
                                 Dynarray<int>* outList, int roll = -1);
  // Finishes a handed-over or dropped carried item when its deferred creation runs.
  static void CompleteCarriedItem(CBaseObject* object, sThreadMessage& message);
  CItemObject* LastTakenItem = nullptr;  // also a field of the character (k1)
  bool DeathItemsCreated = false;        // also a field of the character (k1)
  bool AtRest = false;                   // also a field of the character (k1)
  // ---- animation choice and movement modes ----
  // (CharacterAnimation.cpp, MovementModes.cpp)
  // Channel d plays what channel s plays (masks 1 and 2); a weapon category changed since s
  // started restarts s's standard animation on both under the new one.
  virtual void SynchroniseAnimationChannel(int destination, int source);
  // In AM_FREE the action channel follows the movement channel.
  virtual void SynchroniseActionChannel();
  // The idle standard animation for the character's state now.
  int ChooseIdleAnimation();
  // The clip slot of the mesh template for the standard animation and category; -1 for none.
  // A choice that plays it uses up one use of a counted override; a query does not.
  int ChooseAnimationClip(int uniid, int category, int flags, int step, int steps,
                          bool play = true);
  // Whether the "Forbid-Attack" damage modifier runs; the modifiers answer it.
  virtual bool IsAttackForbidden() const { return false; }
  // The per-frame stages of a pick-up or press (the two share their weapon handling).
  void PlayPickupOrPress(bool press);
  void PlayJumpAnimationStep();
  // The fall height since the mode began, logged, and the damage of a landing from it; true when
  // the height reached the threshold.
  bool ApplyFallDamage(bool alwaysLog);
  // Every non-player character looks again (the player crouched or stood up).
  void MakeOthersLookAgain();
  // The standard animation and the weapon category each channel was started with (-1 none).
  int ChannelAnimation[2] = {-1, -1};
  int ChannelCategory[2] = {0, 0};
  // also a field of the character (k1)
  CGameTime CurrentMovementModeStartTime;
  // also a field of the character (k1)
  CGameTime CurrentMovementModeEndTime;
  // also a field of the character (k1)
  float CurrentMovementModeStartHeight = 0.0f;
  // also a field of the character (k1)
  int32_t CurrentMovementModeStage = 0;
  // also a field of the character (k1)
  int32_t CurrentMovementDirection = 0;
  // also a field of the character (k1): the movement flags word (0x10 the ultra crouch)
  int32_t CurrentMovementFlags = 0;
  // also a field of the character (k1)
  CGameTime TargettingEndTime;
  // also a field of the character (k1): what a change request turns the character into
  CBaseTemplate* ChangeTarget = nullptr;
  // also a field of the character (k1)
  CWeaponObject* StashedWeapon = nullptr;
  // also a field of the character (k1)
  bool FallPending = false;
  // also a field of the character (k1)
  CGameTime FallTime;
  // also a field of the character (k1)
  bool GroundSnap = true;
  // also a field of the character (k1)
  uint8_t GroundMaterial = 0;
};

// The movement step's debug text of the last character moved ("Material = ... AbvGr = ..."),
// which the statistics overlay prints after "Player: ". Empty until the movement writes it.
extern char gMovementDebugText[128];
