// The character. So far its kind and its nodes of the PlayerCharacters and Characters lists;
// characters come with the character code.
#pragma once

#include <atomic>
#include <string>

#include "core/Dynarray.h"
#include "characters/DamageModifier.h"
#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"
#include "navigation/PathCalculator.h"
#include "navigation/PathClient.h"
#include "navigation/PathFollowing.h"
#include "terrain/Terrain.h"
#include "world/math/BoundingBox.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"
#include "world/math/OctBox.h"

class CBaseCharacterTemplate;
class CBaseTemplate;
class CItemObject;
class CWeaponTemplate;
class CPathCalculator;
class CPathfinder;
class CTestBoxObject;
class CWeaponObject;
struct sThreadMessage;

// A player's action request, as the player control hands it to the character.
enum ePlayerAction : int32_t {};

// The mounts of a mesh model by number, as scripts and effects name them.
enum eMeshMount : int {
  SFXM_HAND_L = 0,
  SFXM_HAND_R = 1,
  SFXM_LEFT_FOOT = 2,
  SFXM_RIGHT_FOOT = 3,
  SFXM_WEAP_B = 4,
  SFXM_BARREL = 5,
  SFXM_CZUBEK = 6,
  SFXM_HEAD = 7,
  SFXM_FX_1 = 8,
  SFXM_FX_2 = 9,
  SFXM_FX_EYE_L = 10,
  SFXM_FX_EYE_R = 11,
  SFXM_EYE_L = 12,
  SFXM_EYE_R = 13,
  SFXM_ORIGIN = 14,
  SFXM_FRAME1 = 15,
  SFXM_FRAME2 = 16,
  SFXM_FRAME3 = 17,
  SFXM_FRAME4 = 18,
  SFXM_JAWSUP = 19,
  SFXM_MAXMESHMOUNTS = 20,
};

// The attack flags of characters.
enum eAttackFlag : int {
  AF_DEF_NO_CLOSE_COMBAT = 1,
  AF_DEF_NO_TARGETTER = 2,
  AF_ATT_FLYING = 4,
  AF_STATIC_DEATH = 8,
};

// A path client too: the path finder's thread reaches it through that part alone.
class CBaseCharacterObject : public CListedCharacter, public CPathClient {
 public:
  // The fields' start values, the kind bit, the eleven damage-modifier entries (8 stays empty)
  // and the path-following record; nothing is registered until BindTemplate.
  CBaseCharacterObject();
  ITEM_CLASS(CBaseCharacterObject)
  // Waits until the path finder's thread lets go of the character, then leaves every list and
  // frees what the character owns.
  ~CBaseCharacterObject() override;

  // ---- overrides of the mesh object (BaseCharacterObject.cpp) ----
  // The mesh object's binding, then the Characters list.
  void BindTemplate(CBaseTemplate* t) override;
  // The template as a character's, none when it is of another kind.
  const CBaseCharacterTemplate* CharacterTemplate() const;
  // A character is never moved under another parent.
  void ChangeParent(CBaseObject* newParent) override {}
  // The start-of-game statuses 0, 1 and 2 (transferred: the objects come from a saved game or a
  // reloaded level).
  void OnStatus(int64_t time, int status, int transferred) override;
  void OnDelete() override;
  void RemoveFromScene() override;
  // The mesh object's items, then the character's own (CharacterSerialize.cpp). Loading puts the
  // character on its lists; the references come back once the whole save is read.
  void Serialize(CChunkFile& file) override;
  // The plain state record "bc_1" at its fixed offsets: filled from the fields, or (reading)
  // read into them. Pointer slots stay zero and are never read.
  static constexpr int kStateRecordSize = 824;
  void TransferStateRecord(uint8_t (&bytes)[kStateRecordSize], bool reading);
  // The typed references a load resolved: one that names an object of another kind, or none that
  // lives, becomes none.
  void CheckLoadedReferences();
  void ResetForActivation() override;
  int GetStateSize() const override { return int(sizeof(CBaseCharacterObject)); }
  const char* GetPathClientName() const override { return Name; }
  bool NeedsUpdate() const override { return true; }
  // A player character is never disabled (false, nothing changes).
  bool TotalDisable(bool flag, bool subtree) override;
  void GenerateNoise(int kind, const CVector3& point, float loudness) override;
  // The animation events the character answers; true when handled.
  bool OnNotify(const eventtype& event, const sEValue& source, const sEValue& object) override;
  void TeleportV(const Vector& position, const Vector& rotation, int keepMotion) override;

  // ---- the frame (BaseCharacterObjectFrame.cpp) ----
  // Clears MovedThisFrame and RotatedThisFrame.
  void ResetFrameFlags() override;
  // The movement, action and damage steps, then the after-frame settling, the move-stop event
  // and the dialog eye motion.
  void UpdateFrame(const CGameTime& time) override;
  CBaseCharacterObject* Character() override { return this; }
  const Matrix& GetModelMatrix() const override { return CurrentMatrix; }
  float GetHeightAboveGround() const override { return DrawOffsetY; }
  Matrix GetAttackOriginMatrix() override { return GetWeaponPointMatrix(); }
  // The eyes turn by the angles over the duration (seconds) from now.
  void SetDialogHeadMotion(float horizontal, float vertical, float duration);
  // How loud the character speaks in a dialog now (its mouth follows it); a running line sets
  // it every frame.
  void SetDialogTalkValue(float value) { DialogTalkValue = value; }

  // The player's movement request for this frame: a wish vector, a turn in degrees, a reserved
  // value and the MOVE flags; a zero wish makes it stand. Returns the movement step's result
  // flags. The player's action request (a command number) comes beside it. Both come with the
  // character code.
  // (PlayerControl.cpp.)
  virtual int ControlPlayerMovement(const Vector& wish, float turn, float reserved, int flags);
  virtual void ControlPlayerAction(int command);
  // The parts of the action commands: a conversation with the character, an attack once the
  // weapon is ready (false when it is not), the use of what the player points at (an item is
  // picked up, an activated object pressed, a character talked to when talk is set), and the
  // change to the weapon's other kind of ammunition.
  void StartPlayerConversation(CBaseObject* with);
  bool StartPlayerAttack();
  bool UseTarget(CBaseObject* target, bool talk);
  void ChangeAmmunition(CWeaponObject& weapon);
  // Every change of the character's position: the world point, the ground material assumed
  // there, the platform it stands on (none: it leaves the one it rode) and the placement flags
  // (1 forces the bookkeeping without a change of position, 2 skips the zone test of the
  // encounters). Files it in the terrain block and on the platform, raises the move events and
  // the perception, applies the water and snaps it to the ground (CharacterPlacement.cpp).
  virtual void MoveToPosition(const Vector& position, int material, CBaseObject* platform,
                              int placementFlags = 0);
  void PlaceInFlight(const Vector& point) override { MoveToPosition(point, 0, nullptr); }

  // The sphere of each action range above 0, a child test sphere named "SYS:TSHEAR:<i>:<name>".
  void CreatePerceptionSpheres(int64_t time);
  // The eyes' turn (horizontal, vertical degrees) the drawing gives the model.
  // Factors of the eye angles (the template's, or the Globals' when Use_global_eyes_rotate_angle
  // is set): the eyes turn by horizontal x the horizontal angle and vertical x the vertical one,
  // in degrees, from the next pose on (CharacterDisplay.cpp).
  virtual void SetEyeAngles(float horizontal, float vertical);
  float EyeAngles[2] = {0, 0};  // degrees: the turn (yaw) and the tilt (pitch)
  // The standard animation the character idles with now (CharacterAnimation.cpp).
  virtual int ChooseIdleAnimation();
  // Creates the items of a section ('s' at the start, 'd' at death) of the template's
  // Carried_items.
  virtual void CreateCarriedItems(char section);
  // Starts phase 0 to 3 of the running attack, if there is one.
  virtual void StartAttackPhase(int phase);
  // Records a stimulus of a kind (0 to 7) heard at the point from the source; a kind without a
  // record is logged and dropped (CharacterPerception.cpp).
  virtual void RegisterStimulus(int kind, const CVector3& point, CBaseObject* source,
                                float value);
  // The Weapon_type of the weapon in hand, 0 without one.
  virtual int GetCurrentWeaponMode() const;
  // The object is being deleted: the character's own references to it go.
  virtual void ClearReferencesTo(const CBaseObject* object);
  // The object the movement mode works on, the platform, the carried character, the carrier,
  // the stimulus sources and the object manager's selected object and item follow a replaced
  // object.
  void ReplaceReference(uint32_t oldID, uint32_t newID) override;

  // Game start and level transfers; they come with the character code. The two placement calls
  // every character gets once the carried objects have arrived: its start position, then its
  // start tile (false when the final cell is not valid).
  virtual void SetStartPosition() { StartPosition = CVector3(Position); }
  virtual bool SetStartingTile();
  // Restarts every damage-effect slot (of eleven) that holds an active effect.
  virtual void RestartDamageEffects();
  // Unless the character is dead or paralyzed, every non-player character re-checks what it
  // sees (CharacterPerception.cpp).
  virtual void ResolveSeeForAll();
  // Leaves the rider list of the platform it rode; the riding link is cleared.
  virtual void LeavePlatform();
  // The template's speed of a movement kind (0 on the ground by the MOVE flags, 1 a jump by its
  // direction code, 3 crouched by the flags; 0 for any other kind), times the weapon in hand's
  // velocity multiplier (CharacterMovement.cpp).
  virtual float GetMovementSpeed(int kind, int flags) const;

  // The change into another object: the successor takes the state over, starts a movement mode
  // with a vector, and checks its weapon.
  virtual void CopyStateFrom(CBaseCharacterObject* old);
  virtual void StartMovement(int mode, const Vector& vector);  // MovementModes.cpp
  // Puts the weapon in hand away and takes this one (none: no weapon in hand).
  virtual void SetCurrentWeapon(CBaseObject* weapon);
  // Chooses the weapon in hand (unless kept) and the places of the carried items.
  virtual void AutoselectItems(bool keepWeapon);
  // Whether the weapon in hand may be used by this character (its canBeUsedBy); with nothing in
  // hand, or something in hand that is no item, always.
  virtual bool CanUseCurrentWeapon() const;
  // What the world pass draws for a visible character beside its model, by stage: the damage
  // modifiers' elements.
  virtual void DrawExtras(int stage);

  // ---- display (CharacterDisplay.cpp) ----
  // Keeps only the heading; CurrentMatrix follows, lowered by DrawOffsetY, and the sight is
  // checked again while a game runs. The current rotation again changes nothing.
  void SetRotation(const Vector& angles) override;
  // Nothing while the game's filter flags hide characters (bit 1).
  bool IsVisible(int pass, int options) override;
  bool IsVisibleIn(const Matrix& view) override;
  // The selected character's spheres and tile form for the editor passes; the tile pass
  // prepares nothing.
  void DrawTransformed(int pass) override;
  // The first player in a black ambient, the damage look handed to the template's render
  // parameters, and for the game passes the debug display.
  void Render(int drawKind, int pass) override;
  // Drawn at DrawOffsetY.
  void DrawGeometry(int drawKind) override;
  // The lighting hooks: every list a character draws with stands in the scene's ambient. Both
  // gathering hooks take all the lights around it, the object one too: a character has no light
  // map holding the lights that are not dynamic, and a black ambient would leave its side away
  // from them black. The third applies the ambient alone.
  void GatherCharacterLights() override;
  void GatherObjectLights(bool dynamicOnly = false) override;
  void ApplyLights() override;
  // The game view draws with DrawnMatrix.
  void PostInitHook() override;
  // The mesh object's step, then the carried items and the carried character follow their
  // mounts, and the controller's boxes and ground follow the origin mount.
  void Animate(int64_t now, float step, int flags) override;
  // The jaw's pose by the talk value and the eyes' turn go to the model before the pose.
  bool ComputePose(bool withVertices) override;
  // The jaw's pose at talk value t: translation and scale linear from the rest pose (t 0) to the
  // open one (t 1), the rotation spherical along the shorter arc (linear for nearly equal ones).
  static sAnimPoseEntry BlendJawPose(const sAnimPoseEntry& rest, const sAnimPoseEntry& open,
                                     float t);
  // An animation started with flag 2 while the controller runs restarts the controller around it.
  float PlayAnimation(int slot, const CGameTime& start, int flags, int32_t event, int bodyParts,
                      const char* scriptCall) override;
  // The Game debug switches' lines through the per-frame debug pool (paths, path marks, marks,
  // tile form, lines of sight, perception spheres); living characters only.
  void DrawDebug();
  // The carried items at their mounts and the carried character at its carrier's mount.
  void PlaceCarriedItems();
  void PlaceCarriedCharacter();
  // The world matrix the model is drawn with: the location lowered by DrawOffsetY.
  Matrix DrawnMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // ---- Operations scripts reach. Where the rule is small it is kept here; the animation,
  // movement, action, perception and inventory machinery behind the rest has files of its own
  // (CharacterAnimation.cpp, MovementModes.cpp, ActionModes.cpp, CharacterPerception.cpp,
  // CharacterInventory.cpp). The few with an empty body below have no rule of their own in this
  // class and change nothing.
  // Whether the character takes part in the running dialog.
  virtual bool IsInDialog() const;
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
  // Keeps TileBox on the cells at the character's position.
  void UpdateTileBox() override;
  void GetTileForm(CBoundingBox& box) const override { box = TileForm; }

  // ---- geometry (BaseCharacterObjectGeometry.cpp) ----
  // The boxes the character would take at a position: in free-space-map cells (5 units, y offset
  // by 1024, each coordinate within 0 to 2048) and in world units.
  virtual COctBox GetTileBoxV(const CVector3& at) const;
  virtual CBoundingBox GetTileFormV(const CVector3& at) const;
  // CurrentMatrix times the mount's matrix for the mounts 0 to 19 the model has; CurrentMatrix
  // otherwise.
  Matrix GetMarkerMatrix(int mount) override;
  // The held weapon's barrel (mount 5) and its two trail points (6 and 7) on the mount that holds
  // it; CurrentMatrix without a weapon in hand or on the back.
  virtual Matrix GetWeaponPointMatrix();
  virtual Matrix GetWeaponTrailMatrix1();
  virtual Matrix GetWeaponTrailMatrix2();
  // The origin mount's world matrix while the animation-movement controller runs.
  Matrix GetWorldMatrixWithMount();
  // The eye point and the target point.
  void GetLOSStart(Vector& point) const override;
  void GetLOSEnd(Vector& point) const override;
  // The centre of the four frame mounts, or the target point without them.
  virtual CVector3 GetCenterPoint();
  CVector3 GetCenterUsingMarkers() override { return GetCenterPoint(); }
  // Standing height in cells: 1 when dead, Crouch_Y_tiles squatting, else Y_tiles.
  float GetStandingHeightInTiles() const;
  // While the animation-movement controller runs: the origin mount's world position less
  // CurrentMatrix's translation, or (sinceStart) less where it was when the controller started.
  CVector3 GetOriginMountOffset(bool sinceStart) const;
  // The held weapon's mount (5, 6 or 7) on the character mount that holds it.
  Matrix GetHeldWeaponMatrix(int weaponMount);
  virtual void PlayMovement();  // MovementModes.cpp
  void SetCurrentMovementModeEndScript(const char* script) {
    CurrentMovementModeEndScript = script ? script : "";
  }
  // The action-mode machine (ActionModes.cpp): starting a mode, with the follow-up modes its
  // start names, and the per-frame step of the current one.
  virtual void StartAction(int mode);
  virtual void PlayAction();
  static constexpr int kDamageModifiers = 11;
  // Starts the damage modifier of the kind (0 to 10; entry 8 holds none, and any other index
  // does nothing).
  virtual void StartDamageEffect(int kind, float value, float duration);
  // Each modifier's frame: its step while active, its stop once past its end, its elements.
  virtual void PlayDamageEffects();
  void OverrideIdleAnimation(const char* name, int value);
  void OverrideAttackAnimation(const char* name, int value);
  void OverrideDeathAnimation(const char* name);
  // Lets go of the character carried so far and carries the new one (none: nothing).
  virtual void SetCarriedCharacter(CBaseCharacterObject* carried, int value, const CVector3& first,
                                   const CVector3& second);
  // One movement step (CharacterMovement.cpp): the wish (a direction of any length), the speed
  // in units per second, the MOVE flags and the degrees to turn this frame. Answers the
  // OBSTACLE_ bits. A wish, speed or turn that is not a finite number counts as zero.
  virtual int MoveAndRotateCharacter(const CVector3& wish, float speed, int flags, float turn,
                                     float unused = 0);
  // Moves the character a frame's step towards the point, or the target (a character target
  // counts by tile boxes): within the range (horizontal) and the vertical range, by the MOVE
  // flags, straight or along a path asked of the path finder. The step's obstacle bits that meet
  // the whole mask end the move. Answers a TTMTP_ value (CharacterPathFollowing.cpp).
  virtual int TryToMoveTowardsPoint(CVector3 point, CBaseObject* target, float range,
                                    float verticalRange, int flags, int obstacleMask = 1);
  // Turns towards the point by at most Turn_speed times the frame step; true when it faces the
  // point within a degree.
  virtual bool TryToRotateTowardsPoint(CVector3 point);
  // The velocity integration of a movement step, the legs' choice after a real move and after
  // none, and the action channel's targetting pose or its following the legs.
  int IntegrateVelocity(const CVector3& wish, float speed, int flags);
  void ChooseGroundAnimation(int flags);
  void PlayStandingAnimation();
  void PlayTargettingOrFollow();
  // Whether the action mode may interrupt the current one now.
  virtual bool CanChangeAction(int mode) const;
  // A scripted animation marks the character busy with it; one that does not start frees it.
  int ActivateAnimation(const char* name, int flags, const char* scriptCall,
                        const CGameTime& start) override;
  // Stops the elements of every attack the character is the source of; the reason goes into
  // the attack report.
  void AbortAttacks(const char* reason);
  // The animation-movement controller: the character's placement follows the origin mount of its
  // animation while it runs; stopping puts the character where the animation took it
  // (CharacterDisplay.cpp).
  virtual void StartAnimationMovementController();
  virtual void StopAnimationMovementController();
  // Takes the item (count -1: all of it), merging it into a carried stack unless noMerge is set;
  // a part of an item someone else holds is split off. Whether the item (or stack) was taken.
  bool TakeItem(CItemObject* item, bool noMerge, float count, ItemTakenCallback callback) override;
  // Puts a carried item down the distances in front and to the left of the character.
  virtual void DropItem(CItemObject* item, float unused, float forward, float left);
  // The carried weapon rated best against the target, or none.
  virtual CWeaponObject* GetBestCarriedWeapon(CBaseObject* target);
  virtual void UseItem(CItemObject* item);
  // The sight and range queries, the encounters of a move, the sight test (true: the player
  // alone) and the evaluation of the stimuli (CharacterPerception.cpp).
  virtual float GetCurrentVisibilityRange(bool unused) const;
  virtual bool IsInVisibilityRange(const CBaseObject* object) const;
  // Sets or clears the bits of the mask in AttackFlags.
  virtual void SetAttackFlag(int mask, bool on);
  virtual void ResolveEncounters(int p);
  virtual void ResolveSee(bool flag);
  virtual void ResolveAttention();
  // Every stimulus record back to the null time, no place and no value (the source stays), the
  // sight times too; HasAttention stays as it is.
  void ClearAttention();
  // The stimulus record of the kind (NOISE_LATEST 1: the latest of kinds 2 to 7, ties to the
  // lower kind, kind 0 when none is later than the null time). A kind without a record answers
  // kind 0 and zero values, and false.
  bool GetLastTimeHeard(int kind, CGameTime*& time, CVector3*& position, int& chosen,
                        CBaseObject*& source, float& value);
  // The character's reservation of map columns, which other characters' searches with
  // MOVE_USE_MARKS avoid: the square around the point's cell (half size the template's width in
  // cells halved, plus a cell per 5 units of the radius), or none (CharacterPathFollowing.cpp).
  virtual void ClearMark();
  virtual void SetMark(const CVector3& at, float extent);
  // Replaces the reservation by the columns x0..x1, z0..z1; x0 below 0 leaves none.
  void SetMarkRectangle(const int32_t (&rectangle)[4]);
  // The columns reserved: x0, x1, z0, z1; x0 = -1 when none.
  int32_t Reservation[4] = {-1, -1, -1, -1};
  // The path following's own state: the time of the last request or take-over, the flags of the
  // previous call, and whether a taken-over path is walked.
  CGameTime LastPathRequestTime;
  int32_t LastMoveFlags = 0;
  int32_t FollowingPath = 0;
  int32_t FollowingPartial = 0;  // the path walked ends short of the goal
  // The path finder's thread the characters ask (tests step one of their own).
  static inline CPathCalculator* PathCalculatorUsed = &gPathCalculator;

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
  bool HasActionSphere(const CBaseObject* box, int index) const override;
  bool IsOnPlayerCharactersList() const override;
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
  CBaseObject* GetShadowOwner() override;
  bool GetShadowPlane(Vector& plane) const override {
    plane = ShadowPlane;
    return true;
  }
  float GetFlareHeight() const override { return FlareHeight; }

  // (The nodes of the PlayerCharacters and Characters lists are the CListedCharacter part.)
  // (The path requests' state and links are the CPathClient part: navigation/PathClient.h.)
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

  // ---- The rest of the character's state, with its values after construction ----
  // How a damage modifier shows on the model (0 none, 1 frozen, 2 burning, 3 poisoned).
  int32_t DamageLook = 0;
  CGameTime DamageLookStartTime;
  CGameTime DamageLookEndTime;
  bool DialogOwnerEnabled = false;
  bool DialogPlayerEnabled = false;
  CVector3 PreviousPosition{0, 0, 0};
  bool DeathItemsCreated = false;
  CGameTime CurrentMovementModeStartTime;
  CGameTime CurrentMovementModeEndTime;
  int32_t CurrentMovementDirection = 0;
  int32_t CurrentMovementModeStage = 0;
  float CurrentMovementModeStartHeight = 0.0f;
  int32_t MovementFlags = 0;
  CGameTime CurrentActionModeStartTime;
  CGameTime CurrentActionModeEndTime;
  CGameTime CurrentActionModeSwitchTime;
  CGameTime TargettingEndTime;
  // The movement step's own state.
  float LegsTwist = 0.0f;
  float CameraHeading = 0.0f;
  CGameTime LegsTurnStartTime;
  CGameTime LegsTurnEndTime;
  bool LegsTurning = false;
  float GroundQuery[4] = {0, 1.0f, 0, 0};
  bool GroundSnap = false;
  bool FallPending = false;
  CGameTime FallTime;
  bool AtRest = false;
  CGameTime PlayerSeenEventTime;
  CGameTime NextObjectSightTime;
  // Per animation channel: the standard animation it plays (-1 none) and its weapon category.
  struct sChannelRecord {
    int32_t Animation = -1;
    int32_t WeaponCategory = 0;
  };
  sChannelRecord ChannelRecords[kChannels];
  bool AnimationMovementControllerOn = false;
  Matrix ControllerStartMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // One modifier per kind, the entry index being the kind; entry 8 stays empty. Owned.
  static constexpr int kEmptyDamageModifier = 8;
  CDamageModifier* DamageModifiers[kDamageModifiers] = {};
  // Material of the ground under the character, 255 while airborne.
  uint8_t GroundMaterial = 0;
  CItemObject* LastTakenItem = nullptr;
  CBaseObject* ChangeTarget = nullptr;
  CBaseObject* StashedWeapon = nullptr;
  CGameTime LastMoveTime;
  bool RotatedThisFrame = false;
  CCombatEffect* CurrentActionModeAttack = nullptr;
  const CWeaponTemplate* CurrentActionModeWeaponTemplate = nullptr;
  // The path-following record (owned).
  sPathFollowing* PathFollowing = nullptr;
  // What the after-frame settling saw last: the frame's game time and the position.
  CGameTime LastUpdateTime;
  CVector3 LastUpdatePosition{0, 0, 0};
  // The dialog player's eye motion: horizontal and vertical angle, duration (seconds) and start
  // (seconds).
  float DialogHeadMotion[3] = {0, 0, 0};
  double DialogHeadMotionStart = 0;
  float DialogTalkValue = 0;
  // The player flag: kept while a player character is out of the scene (and so off the
  // PlayerCharacters list), so that it rejoins when it comes back.
  bool PlayerCharacterFlag = false;

  // The kept references, read through the live-object registry: a deleted object reads as none
  // (and the reference is cleared).
  CBaseObject* GetLiveObject(CBaseObject*& reference);
  template <class T>
  T* GetLive(T*& reference) {
    CBaseObject* object = reference;
    if (object && !GetLiveObject(object)) reference = nullptr;
    return reference;
  }
  // On the PlayerCharacters list, or off it only while out of the scene.
  bool IsPlayerCharacter() const;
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
  // ---- animation choice and movement modes ----
  // (CharacterAnimation.cpp, MovementModes.cpp)
  // Channel d plays what channel s plays (masks 1 and 2); a weapon category changed since s
  // started restarts s's standard animation on both under the new one.
  virtual void SynchroniseAnimationChannel(int destination, int source);
  // In AM_FREE the action channel follows the movement channel.
  virtual void SynchroniseActionChannel();
  // The clip slot of the mesh template for the standard animation and category; -1 for none.
  // A choice that plays it uses up one use of a counted override; a query does not.
  int ChooseAnimationClip(int uniid, int category, int flags, int step, int steps,
                          bool play = true);
  // Whether the "Forbid-Attack" damage modifier runs; the modifiers answer it.
  virtual bool IsAttackForbidden() const;
  // The per-frame stages of a pick-up or press (the two share their weapon handling).
  void PlayPickupOrPress(bool press);
  void PlayJumpAnimationStep();
  // The fall height since the mode began, logged, and the damage of a landing from it; true when
  // the height reached the threshold.
  bool ApplyFallDamage(bool alwaysLog);
  // Every non-player character looks again (the player crouched or stood up).
  void MakeOthersLookAgain();

  // ---- perception and attention (CharacterPerception.cpp) ----
  // The game's sight factor: every character's visibility range is multiplied by it. The
  // application hands it down each frame.
  static inline float VisibilityMultiplier = 1.0f;
  // The "Blindness" and "Deafness" multipliers while their modifiers run, else 1.
  float GetBlindnessMultiplier() const;
  float GetHearingMultiplier() const;
  // The sight tests of the object: within the visibility range, in a quarter the template allows
  // for the front angle at its distance, and a free line of sight.
  bool CanSee(const CBaseObject* object) const;
  // What a query of a kind without a record answers: zeroed at every such query, since scripts
  // get views into it.
  sStimulusRecord NoStimulus;

  // ---- placement and collision (CharacterPlacement.cpp, CollisionSolvers.cpp) ----
  // The free-space-map query flags of the character's fit tests and moves: 1 when dead, 0x90
  // flying, else 0x80 for a non-player; 0x10 for a vertical move, 0x800 towards a path node.
  int GetMovementQueryFlags(bool verticalMove, bool towardsPathNode = false) const;
  // Whether the character fits at the position: a player with its world box, others with their
  // cell box; the character itself and `ignore` are not in the way.
  bool FitsAt(const CVector3& at, int queryFlags, const CBaseObject* ignore = nullptr) const;
  // The two collision solvers of the movement step, players' and everybody else's. In: the
  // displacement wished for this frame; out: the displacement made, the result flags (3 a
  // character hit, 5 a player character hit, 0x10 a wall or object, 8 the move refused) and the
  // velocity achieved. testOnly computes without moving; keepPlatform keeps the platform ridden.
  // True when the character moved.
  virtual bool PlayerCollisionSolver(CVector3& displacement, int& result, CVector3& velocity,
                                     bool testOnly, bool keepPlatform, CBaseObject* ignore);
  virtual bool GeneralCollisionSolver(CVector3& displacement, int& result, CVector3& velocity,
                                      bool testOnly, bool keepPlatform, CBaseObject* ignore);
  // Moves a character stuck in geometry or in another character to the nearest free place the
  // attempt's search reaches (attempt x 20 units); true when it found one.
  virtual bool RescueFromBadLock(int queryFlags, int attempt);
  // The attempts a solver makes in one step before it gives the step up (the last one searches
  // 80 units around).
  static constexpr int kRescueAttempts = 5;
  // The platform under the point the character stands on: a mesh that carries riders within
  // reach below; none otherwise.
  CMeshObject* FindPlatformUnder(const CVector3& at, float reach) const;
  // Joins the rider list of the platform (leaving the one ridden before); none leaves it.
  void RideOn(CBaseObject* platform);
  // The terrain block slot whose character list holds the character, and the terrain it belongs
  // to (a slot of another terrain is not this character's any more).
  sTerrainBlockSlot* TerrainBlock = nullptr;  // also a field of the character
  const CTerrain* TerrainBlockOwner = nullptr;
  // The ground plane of the last ground contact: normal and distance.
  Vector GroundPlane{0, 1, 0, 0};  // also a field of the character
};

// The movement step's debug text of the last character moved ("Material = ... AbvGr = ..."),
// which the statistics overlay prints after "Player: ". Empty until the movement writes it.
extern char gMovementDebugText[128];

// The character a member of the manager's character lists is; none for none.
inline CBaseCharacterObject* AsCharacter(CListedCharacter* c) {
  return static_cast<CBaseCharacterObject*>(c);
}
inline const CBaseCharacterObject* AsCharacter(const CListedCharacter* c) {
  return static_cast<const CBaseCharacterObject*>(c);
}
