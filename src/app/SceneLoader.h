// The scene loader. It reads a scene folder's text file ("scene.sce", or the entry "scene.scb" of
// the scenes archive in the game's start mode) into a fresh object manager and writes the loaded
// scene back. Requests (a saved game to load, a new game, a level switch) are recorded here and
// served between two frames by Step.
#pragma once

#include <string>
#include <vector>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "world/scene/SceneText.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CBaseTemplate;
class CCamera;
class CChunkFile;
class CObjectManager;
class CTextReader;
struct sTimedScriptEvent;

// The scene's cameras: 4 rows of 5, indexed row x 5 + column; read and written only by the scene
// file, emptied at the start of every read.
constexpr int kSceneCameraRows = 4;
constexpr int kSceneCameraColumns = 5;
extern CCamera* gSceneCameras[kSceneCameraRows * kSceneCameraColumns];
void ClearSceneCameras();

class CSceneMainFeel;
// The "Current scene" section's update: the water's depth fade, the scene root's sky and cloud
// shadow textures (while either is drawn) and the water's second-pass texture.
void UpdateCurrentSceneSettings(CSceneMainFeel& section);

// Hands the scene loader down to the network lightmap computation's computing thread, which
// loads the scene a server names.
void InstallNetSceneLoader();

class CSceneLoader {
 public:
  bool LoadScene(const char* path, int kind);
  // Requests, served by Step. Save names are plain names: a named save is the folder
  // "saves/<name>" of the user folder; the empty name means the current save alone.
  void SaveGame(const char* name, bool quick);
  void LoadGame(const char* name);
  void SwitchLevel(const char* scene, const char* entry, bool newGame);
  // Forgets a request not yet served: a game that starts anew must not inherit the last game's
  // switch, which would refuse every later request while it stayed unserved.
  void DropRequest();
  void FinishSave(const char* name);
  // Serves the pending request; the frame step calls it between two frames.
  void Step();
  // The sounds the loaded templates use are kept when the others are released.
  void MarkTemplateSounds();

  void DeleteScene();
  bool ClearScene();
  void UnloadUnusedTemplates();
  void UnloadTemporaryTemplates();
  void UpdateSceneData(bool loaded);
  // The loader's item of a saved game, "lsGP": the pause state a finished request restores.
  void SaveLoadState(CChunkFile& file);
  // The folder of a named save; empty for a name that is not plain.
  static std::string SaveFolder(const char* name);

  // Handed down by start-up: the editor keeps the cameras a scene names for its views; the game
  // reports the template statistics after each scene it loads.
  bool KeepsSceneCameras = true;
  bool ReportsTemplateStatistics = false;

  // Reads the scene folder's text into a new object manager, which becomes the global one (an
  // empty one when the read fails). True when the header was "scene" and the text was read to
  // its end.
  bool ReadSceneFile(const char* path, int kind);
  // Reads a scene text already open; the object manager to fill is the global one. False for a
  // header other than "scene".
  bool ReadSceneText(CTextReader& reader);
  // Container files (in the user folder): the selected objects and terrain blocks written out,
  // and read back by kind: 0 objects, 1 mark the covered blocks, 2 check the fit, 3 objects and
  // blocks placed at the selection. Load answers true when the file was read to its end.
  bool ExportContainer(const char* path);
  bool LoadContainer(const char* path, int kind);

  // Writes the loaded scene into the folder: the text under a temporary name renamed into
  // place, after a backup of the old one. Kind 4 writes "scene.scb" in place of "scene.sce".
  bool SaveScene(const char* path, int kind);
  // The text SaveScene writes, without touching any file.
  std::string WriteSceneText(const char* path, int kind);
  // Writes the scene's temporary mesh templates in use (sub-objects of imported ".xsi" and ".xs"
  // scenes, optimised object lists) into its template folders, where the scene's load registers
  // them again. Kind 1 leaves a file that exists alone when its template has not changed.
  void SaveTemporaryTemplates(const char* path, int kind);
  // Removes the files of the scene's "objlst_templates" folder that no loaded template owns,
  // and the registry slots they named.
  void DeleteUnusedObjlstFiles(const char* path);

  char Target[260] = "";      // the scene folder or saved game the pending request loads
  char EntryPoint[260] = "";  // where carried objects arrive after a level switch
  // Handed with EntryPosition to the game start: carried objects may arrive at any object of
  // the entry point's name, offset by the position. Nothing sets it yet.
  bool UseEntryPosition = false;
  Vector EntryPosition{0, 0, 0, 1};
  bool RequestPending = false;
  bool StepRunning = false;  // a step runs
  int Mode = 0;  // 0 none, 1 load a saved game, 2 new game, 3 switch level
  bool NewGame = true;
  // Objects carried over to the next level; an object that dies leaves it.
  Dynarray<CBaseObject*> TransferList;
  // The carried objects' delayed events, held while the world is replaced; the game start
  // takes them over. The loader owns the ticks only while they wait here.
  Dynarray<sTimedScriptEvent*> CarriedTimedEvents;
  char CurrentScene[260] = "";  // the folder of the scene now loaded; empty when none
  bool SaveCopyPending = false;
  bool PauseToRestore = false;
  // The previous scene's own templates, and the temporary ones loaded when it was deleted.
  Dynarray<CBaseTemplate*> UsedTemplates;
  Dynarray<CBaseTemplate*> TemporaryTemplates;

  // What the scene text says of the free-space map, kept for its loader: whether the scene has
  // one.
  bool FreeSpaceMapDefined = false;
  // The scene folder whose text is being read: the free-space map's file lies in it.
  std::string FolderBeingRead;
  // The terrain's data file of the scene being read (none: the text's texture list alone is
  // read), and the texture numbers of the last scene text written, which its data file shares.
  std::string TerrainDataPath;
  std::vector<int> TerrainNumbers;
  double TemplateSeconds = 0;  // the last read's time loading templates

  // The view the scene text's first camera (row 0, column 0) shows, kept whether or not the
  // camera itself is: a level opens with the game camera there, at the game start as on a
  // switch, rather than at the game camera's built-in place, which lies in no level.
  struct sSceneView {
    bool Set = false;
    Vector Target{0, 0, 0, 1};    // the point the camera orbits
    Vector Rotation{0, 0, 0, 1};  // pitch, yaw, roll in degrees
    float Distance = 0;           // from the target to the eye
  };
  sSceneView SceneView;
  // The game camera stands at the scene's view, when the scene has one.
  void PlaceCameraAtSceneView();

  // The game start of the step's new world: the object manager's, or a test's stand-in.
  static inline bool (*BeginGameCall)(CObjectManager& manager, const CGameTime& t,
                                      int mode) = nullptr;

 private:
  void SetCurrentScene(const char* path);
  // Deletes the ticks still held for carried objects.
  void DropCarriedTimedEvents();
  // A level change that failed: the carried objects that are in no world are deleted with
  // their children and their ticks, and the transfer list is emptied.
  void DeleteCarriedObjects();
  // An empty world in place of the scene, with no scene folder.
  void SetUpEmptyScene();
  void RenumberDuplicateIDs(CObjectManager* manager);
  // Ids from 2^31 - 1 on (the scene text holds signed 32-bit ids) take fresh ones, with a line.
  void RenumberIDsBeyondSceneText(CObjectManager* manager);
  // The saved-game driver's part: writes (save) or reads a save of the current-save folder. The
  // application's pause time goes into the save and comes back from it, so the game's clocks
  // resume where they stopped.
  bool SaveLoadGame(bool save, const char* name);
};

extern CSceneLoader gSceneLoader;

// The scene text's pieces that container files share (with SkipRestOfLine and ReadNumbers of
// the scene text's reader). An item block is skipped up to its "end-variables"; an object block
// is written with its template, its parent line (for an object with a parent) and its fields.
void SkipFields(CTextReader& reader);
void AppendObjectBlock(std::string& text, const CBaseObject* o, int parentID);

class Vector;
// A container's location matrix (16 numbers, the fourth row the position) as the object's
// position, scale (z negative for a mirroring matrix) and rotation in degrees.
void LocationMatrixToTransform(const float m[16], Vector& position, Vector& scale,
                               Vector& rotation);

// The distribution report's entries a scene load adds (each writes only while the report is on):
// a sound file named relative to the sounds folder, and the settings and list files with the
// first ten texture slots' sources.
void DistReportAddSoundFile(const char* name);
void DistReportAddSettingsFiles();
void DistReportAddUserInterfaceFiles();

