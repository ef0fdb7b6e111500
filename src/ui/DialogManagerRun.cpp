// The running dialog: starts with their rules, the two start controllers, the begin and end of a
// dialog, and the per-frame step with its music, timed animations, Escape and action loop.
#include <cmath>
#include <cstring>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "core/Console.h"
#include "platform/Ascii.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "ui/Dialog.h"
#include "ui/DialogAction.h"
#include "ui/DialogActionMoveCamera.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/MeshObject.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/MeshTemplate.h"

// Starts, steps and ends the one dialog that can run at a time. StartDialog picks a dialog and
// hands control to a start controller, which runs BeginDialog either at once or behind a black
// screen. From then on Update polls CurrentAction each frame and moves through the dialog's
// actions by nextIndex, until none is left and End undoes the weapon, camera and music changes.
// Both controllers are actions themselves, so the same loop drives them. musicState is shared by
// these steps: 0 idle, 1 old music fading out, 3 the dialog's own music playing, 2 that music
// fading out after the end.
sDialogHostHooks gDialogHost;

namespace {

// Escape, in the input state's keys.
constexpr int kEscapeKey = 92;

// The label that Escape jumps to, compared exactly.
bool IsSkipLabel(const char16_t* label) {
  // The length includes the terminator, 11 units for 10 letters, so a longer label with the same
  // beginning does not match.
  static const char16_t kSkip[] = u"SkipDialog";
  return std::char_traits<char16_t>::compare(label, kSkip, sizeof kSkip / sizeof kSkip[0]) == 0;
}

CLEUserInterfaceScreen* Screen() {
  return gDialogHost.CurrentScreen ? gDialogHost.CurrentScreen() : nullptr;
}

CBaseCharacterObject* Player() {
  CObjectManager* manager = gObjectManager;
  return manager && manager->PlayerCharacters.first ? AsCharacter(manager->PlayerCharacters.first)
                                                    : nullptr;
}

CBaseCharacterObject* ToCharacter(CBaseObject* object) {
  return object && (object->kind & OBJ_CHARACTER) ? dynamic_cast<CBaseCharacterObject*>(object)
                                                  : nullptr;
}

// Kept pointers are used only while the registry still knows them alive.
bool IsLive(const CBaseObject* object) {
  // Without a manager there is no registry to ask, and a non-null pointer counts as alive.
  CObjectManager* manager = gObjectManager;
  return object && (!manager || manager->Registry.IsAlive(object));
}

void CallOnEveryCharacter(const char* method) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return;
  for (CListedCharacter* c = manager->Characters.first; c;) {
    // Read before the call, because the character's script may take it out of the list.
    CListedCharacter* next = c->CharactersNode.next;
    manager->ScriptHost->CallMethod(AsCharacter(c), method);
    c = next;
  }
}

void StopCharacter(CBaseCharacterObject* character) {
  character->MoveAndRotateCharacter(CVector3(0, 0, 0), 0, 0, 0, 0);
}

// A conversation's controller is done at once.
class CConversationController : public CDialogAction {
 public:
  // Update also puts this controller in as a placeholder while the start camera moves. Begin is
  // not called then, so the dialog is not begun twice.
  CConversationController() : CDialogAction(DAT_UNKNOWN) {}
  void Begin(const CGameTime& time) override { gDialogManager.BeginDialog(time); }
};

// A cutscene's controller: the fade to black, the dialog's begin with its script controller's
// start events, the fade back.
class CCutsceneController : public CDialogAction {
 public:
  CCutsceneController() : CDialogAction(DAT_UNKNOWN) {}
  void Begin(const CGameTime&) override { State = 0; }
  int Update(const CGameTime& time) override;

 private:
  // 0 waits for the screen to be black, 1 for the awaited event, 2 for the fade back. One global
  // controller serves every cutscene, so Begin must reset it.
  int State = 0;
};

CConversationController gConversationController;
CCutsceneController gCutsceneController;

// The states fall through: with no fade to wait for and no awaited event, one call can pass from 0
// to 2. Without a screen the fades count as finished.
int CCutsceneController::Update(const CGameTime& time) {
  CDialogManager& manager = gDialogManager;
  CLEUserInterfaceScreen* screen = Screen();
  if (State == 0) {
    if (screen && !screen->IsFadingComplete()) return kKeepRunning;
    if (gDialogHost.SetCutsceneRunning) gDialogHost.SetCutsceneRunning(true);
    // Begun only once the fade is over, so that characters are placed and turned while the screen
    // is dark.
    manager.BeginDialog(time);
    const CDialog* dialog = manager.CurrentDialog;
    // Drops a wait left from before; state 1 would otherwise hold the cutscene for an event that
    // has nothing to do with it.
    manager.ClearAwaitedEvent();
    if (dialog && dialog->controllerClass && dialog->startEvent && gObjectManager) {
      CSceneIterator walk(gObjectManager, GS_ALLNODES);
      CBaseObject* controller = nullptr;
      while (CBaseObject* o = walk.Next()) {
        if (o->TestClass(dialog->controllerClass)) {
          controller = o;
          break;
        }
      }
      // The wait is set before the start event goes out, so a controller that answers at once
      // is heard rather than waited for in vain.
      if (controller && dialog->startDoneEvent)
        manager.AwaitEvent(controller, eventtype{gEventNames.GetCode(dialog->startDoneEvent), 0});
      if (controller) {
        sEValue self;
        self.SetObject(controller, controller);
        controller->OnNotify(eventtype{gEventNames.GetCode(dialog->startEvent), 0}, self, self);
      }
    }
    State = 1;
  }
  if (State == 1) {
    // The wait also ends when the awaited object is no longer alive, so a deleted controller
    // cannot hold the cutscene.
    if (manager.IsEventAwaited()) return kKeepRunning;
    const CDialog* dialog = manager.CurrentDialog;
    if (screen && dialog && !(dialog->behaviour & 4)) {
      // Keeps the colour of the last fade and brings only its fourth component to 0, so (0, 0, 0,
      // 1) goes to (0, 0, 0, 0).
      const Vector& last = screen->FadeColor;
      screen->OnFade(Vector(last.x, last.y, last.z, 0), 0.5f);
    }
    State = 2;
  }
  return !screen || screen->IsFadingComplete() ? kDone : kKeepRunning;
}

}  // namespace

// Bit 4 of the mask asks for a dialog by name: the trigger mask, the start conditions and the
// player's DialogPlayerEnabled are then not consulted, but playOnce still is. Without it, the mask
// must share a bit with the dialog's triggerMask: mask 2 fits triggerMask 3, since 3 & 2 is 2. The
// first dialog that fits decides, and owners with the same name are searched in turn.
bool CDialogManager::StartDialog(const char* ownerName, CBaseObject* object, int mask,
                                 const char* dialogName, const CGameTime& time) {
  if (hasErrors) {
    CConsole::print(1, "Dialog not started because of errors in dialogs.");
    return false;
  }
  if (!ownerName || !object) return false;
  if (CBaseCharacterObject* character = ToCharacter(object)) {
    if (character->Dead || !character->DialogOwnerEnabled) return false;
  }
  CBaseCharacterObject* player = Player();
  if (player && !player->DialogPlayerEnabled && !(mask & 4)) return false;

  for (CDialogOwner* owner : Owners) {
    if (!EqualsNoCase(owner->name, ownerName)) continue;
    for (CDialog* dialog : owner->dialogs) {
      const bool named = (mask & 4) ? dialogName && EqualsNoCase(dialog->name, dialogName)
                                    : (mask & dialog->triggerMask) && CanStart(*dialog, object);
      if (!named || (dialog->playOnce && dialog->played)) continue;
      // A running cutscene is not replaced, nor is a dialog restarted over itself. This refuses
      // the whole call; later dialogs are not tried.
      if (CurrentDialog && (CurrentDialog->mode == 1 || CurrentDialog == dialog)) return false;
      // A conversation replacing the running one ends its action first (its speech stops) and
      // gives the player's weapon back.
      if (CurrentDialog) {
        if (CurrentAction) CurrentAction->End(time);
        RestoreWeapon();
      }
      CurrentOwner = owner;
      CurrentDialog = dialog;
      // Marked at the start rather than the end, so a play-once dialog that gets interrupted is
      // not offered again.
      dialog->played = 1;
      nextIndex = 0;
      skipping = false;
      startCameraRunning = false;
      cameraMoved = false;
      AnimatedObject.Clear();
      Participants.clear();
      loweredMusic = false;
      // The previous dialog's own music is still fading out. Its pop must happen now, since the
      // reset below makes Update forget it.
      if (musicState == 2) gSoundEngine._Music_Pop();
      musicState = 0;
      if (dialog->mode == 1) {
        if (gDialogHost.CameraSwitch) gDialogHost.CameraSwitch(true);
        CLEUserInterfaceScreen* screen = Screen();
        if (screen && !(dialog->behaviour & 4)) screen->OnFade(Vector(0, 0, 0, 1), 0.5f);
        CurrentAction = &gCutsceneController;
        if (dialog->musicCommand == 1) {
          loweredMusic = true;
          // Clamped to the range 0 to 63 and cut to a whole number: 80 gives 63, -5 gives 0 and
          // 31.9 gives 31.
          const float level = std::fmin(std::fmax(dialog->musicVolume, 0.0f), 63.0f);
          gSoundEngine._Music_FadeVolume(int(level), 1.0f);
        } else if (dialog->musicCommand == 2) {
          // The dialog's own music starts in Update, once this fade to silence is done.
          musicState = 1;
          gSoundEngine._Music_FadeVolume(0, 0.5f);
        }
      } else {
        CurrentAction = &gConversationController;
      }
      // Must be set before Begin, because a conversation runs BeginDialog inside that call and
      // reads StartedOn there.
      StartedOn.Set(object);
      // When the object goes by another name than the owner, FindDialogObject lets the owner's
      // name in the dialog stand for this object.
      startedOnOther = !EqualsNoCase(object->Name, ownerName);
      CurrentAction->Begin(time);
      return true;
    }
  }
  return false;
}

// Facing is the sign of the dot product between the direction from object to player and the
// object's row 2 axis. With the object at the origin and axis (0, 0, 1), a player at (3, 0, 4)
// gives 0.8 and passes, while (3, 0, -4) gives -0.8 and fails. At distance zero the product is 0
// and passes; without a player the test is skipped. After that, each listed flag must have its
// required state.
bool CDialogManager::CanStart(const CDialog& dialog, const CBaseObject* object) const {
  const CBaseCharacterObject* player = Player();
  if (dialog.needsFacing && player && object) {
    const Matrix& m = object->GetRenderMatrix();
    const Vector& p = player->GetRenderMatrix()[3];
    float dx = p.x - m[3].x, dy = p.y - m[3].y, dz = p.z - m[3].z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0) {
      dx /= length;
      dy /= length;
      dz /= length;
    }
    if (dx * m[2].x + dy * m[2].y + dz * m[2].z < 0) return false;
  }
  for (const sDialogFlag& condition : dialog.conditions)
    if (GetFlagState(condition.Name.c_str()) != (condition.Value ? 1 : 0)) return false;
  return true;
}

// Answers for trigger bit 2 with the tests StartDialog makes on the dialog itself. It ignores a
// running dialog and the characters' dead and enabled states, so true does not promise that a
// start will succeed.
bool CDialogManager::HasStartableDialog(CBaseObject* object) const {
  if (!object || hasErrors) return false;
  const int index = FindOwner(object->Name);
  if (index < 0) return false;
  for (const CDialog* dialog : Owners[size_t(index)]->dialogs)
    if ((dialog->triggerMask & 2) && !(dialog->playOnce && dialog->played) &&
        CanStart(*dialog, object))
      return true;
  return false;
}

// The order matters: the weapon is put away and the characters stand at their flags before any
// OnCutsceneBegin script runs, so scripts see the scene as placed.
void CDialogManager::BeginDialog(const CGameTime& time) {
  CDialog* dialog = CurrentDialog;
  if (!dialog) return;
  CBaseCharacterObject* player = Player();
  if ((dialog->behaviour & 2) && player) {
    // Saved before the weapon is taken away; RestoreWeapon gives it back from here.
    SavedWeapon.Set(player->CurrentWeapon);
    player->SetCurrentWeapon(nullptr);
    StopCharacter(player);
  }
  for (const sDialogPlacement& placement : dialog->placements) PlaceAtFlag(placement, true);
  if (!(dialog->behaviour & 8)) CallOnEveryCharacter("OnCutsceneBegin");
  if (dialog->mode == 1)
    if (CLEUserInterfaceScreen* screen = Screen()) screen->OnCutsceneBegin();
  CBaseCharacterObject* startedOn = ToCharacter(StartedOn.Get());
  // Behaviour bit 1 turns the two speakers towards each other, by adding the angle measured from
  // each to the other to its y rotation. It needs two different characters; otherwise a cutscene
  // stops every listed character instead.
  if ((dialog->behaviour & 1) && startedOn && player && startedOn != player) {
    CBaseCharacterObject* pair[2] = {startedOn, player};
    for (int i = 0; i < 2; i++) pair[i]->StartMovement(MM_RUN, Vector(0, 0, 0, 0));
    for (int i = 0; i < 2; i++) {
      CBaseCharacterObject* self = pair[i];
      float angle = 0;
      self->Get2ndObjectPosition(pair[1 - i], 180, &angle);
      const Vector& r = self->GetRotation();
      self->SetRotation(Vector(r.x, r.y + angle, r.z, r.w));
    }
    for (CBaseCharacterObject* c : pair) {
      StopCharacter(c);
      c->CurrentVelocity = CVector3(0, 0, 0);
    }
  } else if (dialog->mode == 1 && gObjectManager) {
    for (CListedCharacter* c = gObjectManager->Characters.first; c; c = c->CharactersNode.next)
      StopCharacter(AsCharacter(c));
  }
  // StartDialog clears the flag, so the camera begins once per start. Update then steps it beside
  // the actions.
  if (dialog->useStartCamera && !startCameraRunning) {
    dialog->startCamera->Begin(time);
    startCameraRunning = true;
  }
}

// Both names go through FindDialogObject, so the owner's name can mean the object the dialog was
// started on. A name that cannot be resolved is reported and the character stays where it is.
void CDialogManager::PlaceAtFlag(const sDialogPlacement& placement, bool keepMotion) const {
  const char* dialogName = CurrentDialog ? CurrentDialog->name : "";
  CBaseObject* object = FindDialogObject(placement.Object);
  if (!object) {
    CConsole::print(1, "Object '%s' not exists in dialog '%s' properties.", placement.Object,
                    dialogName);
    return;
  }
  CBaseCharacterObject* character = ToCharacter(object);
  if (!character) {
    CConsole::print(1, "Object '%s' is not a character in dialog '%s' properties.",
                    placement.Object, dialogName);
    return;
  }
  CBaseObject* flag = FindDialogObject(placement.Flag);
  if (!flag) {
    CConsole::print(1, "Flag '%s' not exists in dialog '%s' properties.", placement.Flag,
                    dialogName);
    return;
  }
  character->TeleportV(flag->GetPosition(), flag->GetRotation(), keepMotion ? 1 : 0);
}

void CDialogManager::Update(const CGameTime& time) {
  // Stands before the check for a running dialog, since End sets state 2 and clears the dialog in
  // the same call. The pop brings back the music pushed in state 1, and the volume then rises to
  // 63.
  if (musicState == 2 && gSoundEngine.musicFadeDone.load()) {
    gSoundEngine._Music_Pop();
    gSoundEngine._Music_FadeVolume(63, 0.5f);
    musicState = 0;
  }
  // ZERO means that no animation is being timed. This too must run without a dialog, as an
  // animation can outlast it. When its time is up, the character's channels are reset and it is
  // set moving with a zero vector.
  if (AnimatedEnd != CGameTime::ZERO && time > AnimatedEnd) {
    AnimatedEnd = CGameTime::ZERO;
    if (CBaseCharacterObject* character = ToCharacter(AnimatedObject.Get())) {
      character->AtRest = false;
      for (auto& channel : character->ChannelRecords) {
        channel.Animation = -1;
        channel.WeaponCategory = -1;
      }
      character->MoveAndRotateCharacter(CVector3(0, 0, 0), 10000, 0, 0, 0);
    }
    AnimatedObject.Clear();
  }
  if (!CurrentDialog || !CurrentAction || hasErrors) return;
  UpdateTimedAnimations(time);
  if (musicState == 1 && gSoundEngine.musicFadeDone.load()) {
    // Lowered so that this finished fade is not taken for the one End starts later.
    gSoundEngine.musicFadeDone = false;
    gSoundEngine._Music_Push();
    gSoundEngine._Music_Play(CurrentDialog->ownMusic, false);
    musicState = 3;
  }

  if (!skipping) {
    bool wasUp = false;
    const auto& host = CLEUserInterfaceScreen::Host;
    if (host.GetKey && host.GetKey(kEscapeKey, &wasUp) && wasUp) {
      CConsole::print(2, "%s", "Escape key pressed");
      ClearAwaitedEvent();
      // Set before the label is looked for, so Escape acts once per dialog even when no action
      // carries the label.
      skipping = true;
      for (size_t i = 0; i < CurrentDialog->actions.size(); i++) {
        if (!IsSkipLabel(CurrentDialog->actions[i]->Label)) continue;
        CConsole::print(2, "Dialog interrupted!");
        CurrentAction->End(time);
        CurrentAction = CurrentDialog->actions[i];
        CurrentAction->Begin(time);
        // Continues behind the label: a match at index 5 makes 6 the next action.
        nextIndex = int(i) + 1;
        break;
      }
    }
  }

  // An action that is done at once hands over to the next in the same frame. The bound keeps
  // actions that jump back to each other from holding the frame for good; the rest goes on in the
  // next frame.
  for (int begun = 0; CurrentAction && begun < kMaxActionsPerFrame; begun++) {
    const int r = CurrentAction->Update(time);
    int c = CDialogAction::kDone;
    if (startCameraRunning) {
      c = CurrentDialog->startCamera->Update(time);
      if (c == CDialogAction::kDone) startCameraRunning = false;
    }
    // An unfinished action goes first; the camera has already been stepped above, so both advance
    // in the same frame.
    if (r == CDialogAction::kKeepRunning) return;
    if (c == CDialogAction::kKeepRunning) {
      // The dialog goes on once the start camera has arrived.
      CurrentAction = &gConversationController;
      return;
    }
    if (!CurrentDialog) return;  // an action's script dropped the dialog
    CDialogAction* next = nullptr;
    // Read after the action's Update, so a jump made by ContinueAt or ContinueInDialog during it
    // takes effect here. Inactive actions are passed over. With three actions, a nextIndex of 3
    // finds nothing and ends the dialog, as does a negative one.
    while (r != CDialogAction::kEndDialog && nextIndex >= 0 && size_t(nextIndex) < CurrentDialog->actions.size()) {
      CDialogAction* candidate = CurrentDialog->actions[size_t(nextIndex++)];
      if (!candidate->inactive) {
        next = candidate;
        break;
      }
    }
    if (!next) {
      End(time);
      return;
    }
    // An action that finished by itself gets no End call from this loop; Escape does call it on
    // the action it cuts short.
    CurrentAction = next;
    CurrentAction->Begin(time);
  }
}

// Starts at most one entry per call, so entries that fall due together start on successive calls.
// With times 1 and 2.5 and 3 elapsed, the first call starts entry 0, the second entry 1, and the
// list is then cleared. The entries must be in rising time order: once a later one is taken, those
// before it are not looked at again.
void CDialogManager::UpdateTimedAnimations(const CGameTime& time) {
  if (TimedAnimations.empty()) return;
  const double elapsed = time.TimeDifference(TimedAnimationsBase);
  for (size_t i = size_t(LastTimedAnimation + 1); i < TimedAnimations.size(); i++) {
    const sTimedAnimation& entry = TimedAnimations[i];
    if (!(entry.Time < elapsed)) continue;
    CBaseObject* object = FindDialogObject(entry.Object);
    auto* mesh = object && (object->kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(object) : nullptr;
    CMeshTemplate* meshTemplate = mesh ? mesh->GetMeshTemplate() : nullptr;
    const int slot = meshTemplate ? meshTemplate->FindAnimationSlot(entry.Animation) : -1;
    if (slot >= 0) {
      const float length = mesh->PlayAnimation(slot, time, 0, gEventNone, 3, nullptr);
      AnimatedObject.Set(mesh);
      CGameTime end;
      end.Set(double(length));
      AnimatedEnd = time + end;
    }
    // Moves on even when the object or animation was not found, so a bad name cannot block the
    // entries behind it.
    LastTimedAnimation = int(i);
    break;
  }
  if (size_t(LastTimedAnimation + 1) >= TimedAnimations.size()) {
    TimedAnimations.clear();
    LastTimedAnimation = -1;
  }
}

void CDialogManager::RestoreWeapon() {
  CBaseObject* weapon = SavedWeapon.Get();
  CBaseCharacterObject* player = Player();
  if (weapon && player) player->SetCurrentWeapon(weapon);
  // Cleared in either case, which makes a second call harmless.
  SavedWeapon.Clear();
}

void CDialogManager::End(const CGameTime& time) {
  CDialog* dialog = CurrentDialog;
  if (!dialog) return;
  RestoreWeapon();
  if (dialog->mode == 1) {
    if (gDialogHost.CameraSwitch) gDialogHost.CameraSwitch(false);
    if (gDialogHost.ResetCameraToPlayer) gDialogHost.ResetCameraToPlayer();
    if (gDialogHost.SetCutsceneRunning) gDialogHost.SetCutsceneRunning(false);
    if (CLEUserInterfaceScreen* screen = Screen()) screen->OnCutsceneEnd();
  }
  if (!(dialog->behaviour & 8)) CallOnEveryCharacter("OnCutsceneEnd");
  // Cleared before the participants' scripts run, so an End called from OnDialogEnd returns at
  // once.
  CurrentAction = nullptr;
  CurrentDialog = nullptr;
  // The participants' scripts may end dialogs or delete characters: a copy is walked.
  const std::vector<CBaseObject*> participants = Participants;
  for (CBaseObject* participant : participants) {
    // An earlier participant's script may have deleted this one, so the pointer is checked before
    // each use.
    if (!IsLive(participant)) continue;
    if (CBaseCharacterObject* character = ToCharacter(participant))
      if (character->CurrentActionMode == AM_IMPORTANT_MOVEMENT)
        character->CurrentActionMode = AM_FREE;
    if (gObjectManager && gObjectManager->ScriptHost)
      gObjectManager->ScriptHost->CallMethod(participant, "OnDialogEnd");
  }
  if (musicState == 3) {
    // The own music only fades here; Update pops it when the fade is done.
    musicState = 2;
    gSoundEngine._Music_FadeVolume(0, 0.5f);
  }
  if (loweredMusic) gSoundEngine._Music_FadeVolume(63, 1.0f);
  Participants.clear();
  CurrentOwner = nullptr;
  StartedOn.Clear();
  // An action moved the camera, so the free camera is given the player's position and the player's
  // y rotation plus 180: 90 becomes 270. Otherwise, or without a player, it gets no position.
  if (cameraMoved) {
    CBaseCharacterObject* player = Player();
    if (player && gDialogHost.UseFreeCamera) {
      const Vector& p = player->GetPosition();
      const CVector3 position(p.x, p.y, p.z);
      const CVector3 rotation(0, player->GetRotation().y + 180, 0);
      gDialogHost.UseFreeCamera(&position, &rotation,
                                gDialogHost.GetCameraZoom ? gDialogHost.GetCameraZoom() : 0);
    } else if (gDialogHost.UseFreeCamera) {
      gDialogHost.UseFreeCamera(nullptr, nullptr, 0);
    }
  } else if (gDialogHost.UseFreeCamera) {
    gDialogHost.UseFreeCamera(nullptr, nullptr, 0);
  }
  if (gDialogHost.ApplyCamera) gDialogHost.ApplyCamera(0, 1);
}

// Drops the dialog without its end: no script is called, no camera is reset and the saved weapon
// is forgotten rather than given back.
void CDialogManager::ClearRunningDialog() {
  // A line still speaking would go on over the next scene.
  if (CurrentAction && CurrentDialog) gSoundEngine.StopSpeech();
  CurrentAction = nullptr;
  CurrentDialog = nullptr;
  CurrentOwner = nullptr;
  StartedOn.Clear();
  SavedWeapon.Clear();
  AnimatedObject.Clear();
  AnimatedEnd = CGameTime::ZERO;
  TimedAnimations.clear();
  LastTimedAnimation = -1;
  Participants.clear();
  ClearAwaitedEvent();
  startCameraRunning = false;
}

CBaseObject* CDialogManager::FindDialogObject(const char* name) const {
  if (!name || !name[0] || !gObjectManager) return nullptr;
  // If the object the dialog started on is gone, the search by name below still applies.
  if (startedOnOther && CurrentOwner && EqualsNoCase(name, CurrentOwner->name))
    if (CBaseObject* object = StartedOn.Get()) return object;
  return gObjectManager->FindObjectByName(name);
}

// Does not interrupt the current action; the index is used when that action is done. A negative
// index is ignored, and one past the last action ends the dialog.
void CDialogManager::ContinueAt(int index) {
  if (CurrentDialog && index >= 0) nextIndex = index;
}

// Switches to another dialog of the same owner without BeginDialog, so its placements and start
// camera are not used. Unlike in ContinueAt, a negative action index is stored and ends the
// dialog.
void CDialogManager::ContinueInDialog(int dialogIndex, int actionIndex) {
  if (!CurrentOwner || dialogIndex < 0 || size_t(dialogIndex) >= CurrentOwner->dialogs.size())
    return;
  CurrentDialog = CurrentOwner->dialogs[size_t(dialogIndex)];
  nextIndex = actionIndex;
}

void CDialogManager::AddParticipant(CBaseObject* object) {
  // Kept once, so that End does not call OnDialogEnd on it again for a second entry.
  if (object && !IsParticipant(object)) Participants.push_back(object);
}

bool CDialogManager::ShowsDialogText() const {
  return !CurrentDialog || CurrentDialog->mode == 1;
}

// There is one wait at a time: a new call replaces the last. A null object means no wait and is
// not counted.
void CDialogManager::AwaitEvent(CBaseObject* object, const eventtype& event) {
  AwaitedObject = object;
  AwaitedEvent = event;
  if (object) AwaitedCount++;
}

bool CDialogManager::IsEventAwaited() const { return AwaitedObject && IsLive(AwaitedObject); }

void CDialogManager::ClearAwaitedEvent() {
  AwaitedObject = nullptr;
  AwaitedEvent = eventtype{gEventNone, 0};
}

// Call this when an object gives way to another, as the old pointer may be held in three roles.
// With a null replacement the wait ends and End skips the entry.
void CDialogManager::ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) {
  if (AwaitedObject == old) AwaitedObject = replacement;
  for (CBaseObject*& p : Participants)
    if (p == old) p = replacement;
  if (StartedOn.Is(old)) StartedOn.Set(replacement);
}
