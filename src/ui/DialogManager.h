// The dialog manager: loads dialog files ("DLGF" chunk files, one owner a chunk "DLGO" holding its
// dialogs, then the flag names "FLGS"), merges owners of one name across files, keeps the global
// dialog flags, resolves the references between actions after every read, answers lookups and
// keeps its state in saved games. It answers what the world asks of the dialogs
// (world/manager/WorldDialogs.h).
#pragma once

#include <string>
#include <vector>

#include "ui/DialogFlag.h"
#include "ui/DialogPlacement.h"

#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"
#include "world/manager/LiveObjectRef.h"
#include "world/manager/WorldDialogs.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CCameraObject;
class CChunkFile;
class CDialog;
class CDialogAction;
class CDialogOwner;
class CLEUserInterfaceScreen;
class CMeshObject;

// What the running dialogs need of the application and its camera control, floors above, set
// by the application as it starts. Unset entries do nothing (no screen, no camera).
struct sDialogHostHooks {
  CLEUserInterfaceScreen* (*CurrentScreen)() = nullptr;
  // The game camera into dialog mode and back (the control mode follows).
  void (*CameraSwitch)(bool toDialog) = nullptr;
  // The application's cutscene flag, which scripts read as interactiveDialogIsRunning.
  void (*SetCutsceneRunning)(bool running) = nullptr;
  // The camera control's operations.
  void (*UseLinkedCamera)(CMeshObject* object, const Vector& offset, const Vector& rotation,
                          float distance) = nullptr;
  void (*UseObjectCamera)(CCameraObject* camera, float zoomOffset) = nullptr;
  // Without a position: behind the player.
  void (*UseFreeCamera)(const CVector3* position, const CVector3* rotation, float zoom) = nullptr;
  void (*ApplyCamera)(float time, int kind) = nullptr;
  bool (*IsCameraInTransition)() = nullptr;
  void (*ResetCameraToPlayer)() = nullptr;
  float (*GetCameraZoom)() = nullptr;
};

class CDialogManager : public CWorldDialogs {
 public:
  CDialogManager() = default;
  ~CDialogManager() override;
  CDialogManager(const CDialogManager&) = delete;
  CDialogManager& operator=(const CDialogManager&) = delete;

  // Game start and end: everything is cleared and hasErrors with it; Reset also clears the
  // running dialog state.
  void Reset();
  void Unload();
  // Drops the running dialog without its end sequence (a scene load): its speech stops, and
  // Update does nothing more for it.
  void ClearRunningDialog();
  // The per-frame update of the running dialog, last in the world update (DialogManagerRun.cpp).
  void Update(const CGameTime& time) override;
  // Starts the first dialog of the owner that fits the request: with mask 4 the one of that
  // name, else one whose trigger mask meets the mask and whose conditions hold; a play-once
  // dialog fits only until it has played. False when none starts.
  bool StartDialog(const char* ownerName, CBaseObject* object, int triggerMask,
                   const char* dialogName, const CGameTime& time) override;
  // Whether the owner named like the object has a conversation (trigger bit 2) that could
  // start now.
  bool HasStartableDialog(CBaseObject* object) const;
  // The running dialog's end: everything the start changed comes back.
  void End(const CGameTime& time);
  // What a dialog does as it begins (a cutscene once the screen has faded out): the player's
  // weapon away, the placements, the begin events, the pair facing each other, the start camera.
  void BeginDialog(const CGameTime& time);
  // The dialog's facing rule and flag conditions for a start on the object.
  bool CanStart(const CDialog& dialog, const CBaseObject* object) const;

  // What the running actions use of the manager.
  // The object an action names: the owner's name stands for the object the dialog was started
  // on when that object's name differs.
  CBaseObject* FindDialogObject(const char* name) const;
  // The dialog goes on at this action of the current dialog (when one runs).
  void ContinueAt(int index);
  // Another dialog of the current owner becomes current and goes on at the action.
  void ContinueInDialog(int dialogIndex, int actionIndex);
  void AddParticipant(CBaseObject* object);
  // Whether the running dialog is a cutscene, or none runs (the player element's lines).
  bool ShowsDialogText() const;
  // The character's or object's placement at a flag object, as a dialog's placements do.
  void PlaceAtFlag(const sDialogPlacement& placement, bool keepMotion) const;
  // The object and event the dialog waits for; a wait action counts each.
  void AwaitEvent(CBaseObject* object, const eventtype& event);
  void ClearAwaitedEvent();
  // An awaited object deleted meanwhile awaits nothing.
  bool IsEventAwaited() const;

  CDialogOwner* CurrentOwner = nullptr;
  CDialog* CurrentDialog = nullptr;
  CDialogAction* CurrentAction = nullptr;
  int nextIndex = 0;
  bool startCameraRunning = false;
  bool startedOnOther = false;
  CLiveObjectRef StartedOn;
  int musicState = 0;  // 0 none, 1 fading out for the own music, 3 own music, 2 fading back
  bool loweredMusic = false;
  bool skipping = false;
  bool cameraMoved = false;
  CLiveObjectRef SavedWeapon;  // the player's weapon, put away while behaviour bit 2 holds
  int AwaitedCount = 0;
  // The timed animations of an animation sequence.
  struct sTimedAnimation {
    char Object[50];
    char Animation[62];
    float Time;
  };
  std::vector<sTimedAnimation> TimedAnimations;
  CGameTime TimedAnimationsBase;
  int LastTimedAnimation = -1;
  CLiveObjectRef AnimatedObject;  // the timed animation waited for, and its end
  CGameTime AnimatedEnd;
  // More actions than this beginning in one frame go on in the next: labels that loop through
  // actions done at once would otherwise hold the frame for ever.
  static constexpr int kMaxActionsPerFrame = 10000;

 private:
  void UpdateTimedAnimations(const CGameTime& time);
  void RestoreWeapon();

 public:

  // Deletes every owner with its dialogs and actions, and empties the flags, the participants
  // and the list of dialog files.
  void Clear();
  // Reads (mode 1) or writes (mode 0) one dialog file. Reading adds to what is loaded: an owner
  // of a known name hands its dialogs to the known one, a known flag name adds nothing; the
  // references are resolved afterwards. A file that cannot be opened is reported and adds
  // nothing. False when the file could not be read or written.
  bool SerializeFile(int mode, const char* path);
  // Looks up what the actions and conditions name: flags (their index), the labels of choices,
  // jumps and random labels, and the camera objects of camera moves. A missing label or dialog
  // sets hasErrors and stops; nothing is done while hasErrors is set.
  void ResolveReferences();

  // Lookups by name in any letter case: -1, or state 0, for none.
  int FindOwner(const char* ownerName) const;
  int FindFlag(const char* flagName) const;
  int GetFlagState(const char* flagName) const;
  // Sets the named flag's state; an unknown name is ignored.
  void SetFlagState(const char* flagName, bool value);
  // Appends a flag of state 0 unless one of that name exists.
  void AddFlag(const char* flagName);
  // The owner, dialog and action indices of the action with the id, in file order; for a choice
  // the id of its options is compared too and *option is that option's index (-1 otherwise).
  // False when no action has the id.
  bool FindActionById(int id, int* owner, int* dialog, int* action, int* option) const;
  // Adds the sounds and music the loaded dialogs name to the distribution report.
  void ReportDistributionFiles() const;

  // The loaded owners in file order, names unique in any letter case.
  std::vector<CDialogOwner*> Owners;
  // Set by the reference resolver when a label or dialog an action names is missing; while set
  // no dialog starts. Only Reset and Unload clear it.
  bool hasErrors = false;
  // Full paths of the dialog files read into the manager, in order; saved games keep them.
  std::vector<std::string> DialogFiles;
  // Dialog files are read through the globals archive (the game's start mode keeps them there).
  bool DialogFilesFlag = false;
  // The global dialog flags, in the order the files declare them.
  using sDialogFlag = ::sDialogFlag;
  std::vector<sDialogFlag> Flags;
  // A character changed into another object: the dialogs' participants follow it.
  void ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) override;
  // The characters taking part in the running dialog; the running dialogs fill it.
  std::vector<CBaseObject*> Participants;
  bool IsParticipant(const CBaseObject* object) const override {
    for (const CBaseObject* p : Participants)
      if (p == object) return true;
    return false;
  }
  void RemoveParticipant(const CBaseObject* object) override {
    for (size_t i = 0; i < Participants.size();) {
      if (Participants[i] == object) {
        Participants.erase(Participants.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  // The saved game's dialog section: counted chunk "Fils" (the files, relative to the dialogs
  // folder), chunk "DSta" (per owner its name and per dialog its name and played mark) and
  // counted chunk "GlFl" (the flag states in order). Reading clears the manager, loads the files
  // again in their order, marks the dialogs that still exist by name and gives the flags their
  // states by position.
  void SerializeState(CChunkFile& file);

  // Whether a dialog runs now (idle characters then take their dialog idle): one does while
  // CurrentDialog is set, or while a test sets this.
  bool DialogRunning = false;
  bool IsDialogRunning() const override { return DialogRunning || CurrentDialog; }
  // A dialog waiting for an object to receive an event: the object's notification of exactly
  // that event ends the wait.
  CBaseObject* AwaitedObject = nullptr;
  eventtype AwaitedEvent;
  void ObjectNotified(const CBaseObject* object, const eventtype& event) override {
    if (AwaitedObject == object && AwaitedEvent == event) {
      ClearAwaitedEvent();
    }
  }
};

extern CDialogManager gDialogManager;
extern sDialogHostHooks gDialogHost;
