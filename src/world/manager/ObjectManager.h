// The object manager: the world of one scene. It owns the object tree under the scene root, keeps
// the objects in twenty-one intrusive lists by role, hands out object ids, holds the scene's
// layers and the registry of live objects. One instance at a time: each scene load makes a fresh
// one, and gObjectManager names it.
//
// Main thread only, but for the registry's lookups by id.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "core/StatsTable.h"
#include "core/ThreadMessage.h"
#include "world/manager/CombatEffect.h"
#include "world/objects/BaseObject.h"
#include "world/objects/FlagObject.h"
#include "world/objects/ItemObject.h"
#include "world/objects/LightObject.h"
#include "world/lightmaps/LightmapUpdateList.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectRegistry.h"
#include "world/objects/PathObject.h"
#include "world/manager/Targetter.h"
#include "world/objects/TestBoxObject.h"
#include "world/lightmaps/VertexPackfile.h"

class CBaseCharacterObject;
class CChunkFile;
class CFreeSpaceMap;
class CCameraController;
class CLuaSystem;
class CScene;
class CSector;
struct sKeyedTextList;
class CTerrain;
class CTerrainBlock;
class CTimedEventManager;
struct sTimedScriptEvent;

// Completes an object made by a deferred creation or duplication with the requester's values.
typedef void (*ObjectRequestCallback)(CBaseObject* object, sThreadMessage& parameters);

// One entry of the object manager's table of deferred requests.
struct sObjectRequest {
  enum : int32_t { FREE = 0, CREATE = 1, DUPLICATE = 2, DELETE = 3, CREATED = 4 };

  int32_t kind = FREE;
  int32_t templateSlot = -1;  // CREATE: the template's registry slot
  CBaseObject* subject = nullptr;  // DUPLICATE and DELETE: the object
  uint64_t subjectStamp = 0;       // its life stamp when filed: it may die before the request runs
  CBaseObject* result = nullptr;   // CREATED: the object made
  uint64_t resultStamp = 0;
  ObjectRequestCallback callback = nullptr;
  sThreadMessage parameters;  // the requester's copy, read from the start by the callback
};

// An object held across calls that may delete it: alive while the registry still gives its stamp.
struct sHeldObject {
  CBaseObject* object;
  uint64_t stamp;
};

// One named layer of the editor.
struct sLayer {
  std::string name;  // empty for none
  uint8_t hidden = 0;
  uint8_t frozen = 0;
};

// The list L of members of class T, threaded through T's node L##Node, with the seven operations
// every list has under their usual names.
#define OBJECT_MANAGER_LIST(L, T)                                                      \
  CObjectList<T, &T::L##Node> L;                                                      \
  T* AddObjectTo##L##List(T* object) { return L.Add(object); }                        \
  T* RemoveObjectFrom##L##List(T* object) { return L.Remove(object); }                \
  void Clear##L##List() { L.Clear(); }                                                \
  T* Find##L##ListObjectByID(uint32_t id) const { return L.FindByID(id); }            \
  bool IsOn##L##List(const T* object) const { return L.IsOn(object); }                \
  T* Move##L##ListObjectAfter(T* object, T* other) { return L.MoveAfter(object, other); } \
  T* Move##L##ListObjectToFront(T* object) { return L.MoveToFront(object); }

class CObjectManager {
 public:
  CObjectManager();
  ~CObjectManager();
  CObjectManager(const CObjectManager&) = delete;
  CObjectManager& operator=(const CObjectManager&) = delete;

  // Makes the scene root and binds it to the template "Null".
  void Init();
  // Deletes the effects, the timed events, the sectors and the whole object tree. The destructor
  // runs it too; a second run finds nothing left.
  void Destroy();
  // The world's simulation step: timed events, deferred requests, player pointing, flights,
  // script collection and the camera, characters, attacks and effects, cutscene dialogs.
  void GameUpdate(float stepSeconds, const CGameTime& frameTime);
  // Fires the timed events due strictly before the time.
  void ProcessTimedEvents(const CGameTime& time);
  // ---- Player pointing (ObjectManagerTargeting.cpp) ----
  // The aim ray along the game camera, the targetter's record and the accuracy built up on the
  // aimed object. At most once per frame: the world update and a shot fired may both ask.
  void UpdateTarget();
  // Drops the aimed object and its progress and starts the aim clock again from now.
  void RestartAim();
  // Starts the aim clock again from now (the aim's start and its last update); a change of
  // targetting system does this, so the new system's aim matures from the switch.
  void RestartAimClock();
  // The automatic selection: the nearest suitable enemy becomes SelectedObject, the nearest usable
  // object or item SelectedItem; items the player touches may be taken at once.
  void UpdateAutoSelection(const CGameTime& time);
  // The cursor pick, with the "selection" highlight on the object under the cursor.
  void UpdateHoverPick();
  struct sPickResult {
    CBaseObject* object = nullptr;
    CVector3 point{0, 0, 0};
  };
  // The object and point under the cursor; both cleared when the ray hits nothing.
  void PickUnderCursor(sPickResult& result);
  // The object whose world position lies nearest the point, within the distance: never the
  // player nor the scene root, no item when skipItems is set; the earlier in tree order on a tie.
  CBaseObject* FindNearestObject(const CVector3& point, float maxDistance, bool skipItems) const;
  // The selection's two distances: whole free cells between the tile boxes on the worst axis,
  // times 5; and the largest gap between the world boxes' facing sides.
  static float CellDistance(const CBaseObject* a, const CBaseObject* b);
  static float BoxDistance(const CBaseObject* a, const CBaseObject* b);
  // An effect record is ending (before it leaves its lists): the manager lets go of it as the
  // hover highlight, and a walk over the records that was to visit it next visits its successor.
  void ForgetEffect(const CCombatEffect* effect);
  // The frame's four walks over the Attacks and Effects lists: attacks' Update, effects' per-frame
  // hook, attacks' UpdateElements, running effects' Update; then the effects nobody keeps that
  // have ended or lost their object go.
  void UpdateAttacksAndEffects(const CGameTime& time);

  // Deferred requests: filed anywhere in the frame, worked off in the world update. A full table
  // (256 entries) drops the request silently.
  void QueueCreateObject(CBaseTemplate* t, ObjectRequestCallback callback,
                         const sThreadMessage* parameters);
  void QueueDuplicateObject(CBaseObject* object, ObjectRequestCallback callback,
                            const sThreadMessage* parameters);
  void QueueDeleteObject(CBaseObject* object);
  void ProcessRequests(const CGameTime& time);
  static constexpr int kRequestCount = 256;
  const sObjectRequest& GetRequest(int index) const { return Requests[index]; }
  // The game start on a freshly read scene, by the start kind: 0 first start, 1 saved game
  // loaded, 2 new game, 3 level switch. Numbered, timed steps; answers true.
  bool BeginGame(const CGameTime& t, int loaderMode);
  // The second, object-wide pass: every object's PostInit, the terrain, templates and one world
  // update with step 0.
  void BeginGameForObjects(const CGameTime& t);
  // Takes away what only the editor needs: baked lights, wall paths and the optimiser's sources.
  void RemoveEditorObjects();
  // Brings the objects of the transfer list (and their subtrees) into this scene: fresh ids after
  // the scene's, replacements of their counterparts, and the player characters placed on the
  // destination point (relative: anywhere, moved by the offset). An empty name places nothing.
  void TransferObjects(const char* destination, bool relative, const CVector3& offset);
  // The transferred object takes the place of the existing one, which joins the list to delete.
  void ReplaceTransferredObject(CBaseObject* transferred, CBaseObject* existing,
                                Dynarray<CBaseObject*>& toDelete);
  // Builds the sector chain from the scene's sector boxes (with fill, each sector collects the
  // objects and terrain blocks inside it). Overlapping boxes leave no chain and a warning.
  void CompileSectors(bool fill = true);
  // The root's placement refresh with the manager's own structures left alone.
  void UpdateLocationsDetached();

  // In-game creation (scripts, characters, combat): the object gets the start a loaded scene
  // gives its objects. The position arguments are the script API's and are not used.
  CBaseObject* CreateObject(const char* templateFileName, CBaseObject* parent,
                            const CVector3& position);
  CBaseObject* DuplicateObject(CBaseObject* source, const CVector3& position);
  // Deletes the object and its subtree at once, after their delete events. The scene root is
  // refused.
  void DeleteObject(CBaseObject* object);
  // Files the change of the character into an object of the template; the request processor
  // carries it out with ProcessChangeRequest. A full table drops it silently.
  void QueueChangeRequest(CListedCharacter* character, CBaseTemplate* t, int32_t value);
  static void ProcessChangeRequest(CBaseObject* replacement, sThreadMessage& parameters);
  // Searches by class word from an object: mode 0 the nearest, 1 the farthest, 2 one at random.
  // Characters (not the from object, not dead) also take 3 nearest and 4 random among those
  // inside the test box the from character holds, 5 and 6 the same inside the given box. A
  // path's distance is that of its nearest flag; items must be neither withheld nor carried.
  CBaseCharacterObject* FindCharacterByClass(const char* classWord, int mode, CBaseObject* from,
                                             CTestBoxObject* box);
  CPathObject* FindPathByClass(const char* classWord, int mode, CBaseObject* from);
  CItemObject* FindItemByClass(const char* classWord, int mode, CBaseObject* from);
  CFlagObject* FindFlagByClass(const char* classWord, int mode, CBaseObject* from);
  // The path whose class list holds the word and one of whose flags lies nearest the object.
  CPathObject* GetNearestPath(CBaseObject* object, const char* classWord);
  // The scene's pak files, opened for binary writing (truncated) in its "Pak-Files" folder.
  std::FILE* OpenSceneTgaPakForWriting();
  std::FILE* OpenSceneTexturePakForWriting();
  std::FILE* OpenSceneColorsPakForWriting();

  // Appends the entry to the doubly linked list given by its head and tail and the entry's
  // links; oldTailNext is the old tail's next link (unused for an empty list).
  template <class T>
  static void AppendToList(T* entry, T*& head, T*& tail, T*& entryPrevious, T*& entryNext,
                           T** oldTailNext) {
    if (!head || !tail) {
      head = tail = entry;
      entryPrevious = nullptr;
    } else {
      if (oldTailNext) *oldTailNext = entry;
      entryPrevious = tail;
      tail = entry;
    }
    entryNext = nullptr;
  }

  CScene* GetScene() const { return Scene; }

  // ---------------------------------------------------------------------------------------------
  // The world drawing pass and the manager's smaller services (ObjectManagerDraw.cpp,
  // ObjectManagerServices.cpp).
  //
  // Passes (eRenderPass): 8 the free-space map's debug view, 9 picking, 10 the game view, 11 a
  // second game-camera pass (objects, no water, no attacks); any other is an editor viewport's.
  enum : int {
    DRAW_TERRAIN = 0x1,
    DRAW_OBJECTS = 0x2,            // editor passes
    DRAW_TERRAIN_OVERLAY = 0x4,    // the terrain's block drawing of kind 13
    DRAW_ONLY_PLAIN_MESHES = 0x40,
    DRAW_SKIP_TEST_BOXES = 0x80,
    DRAW_SKIP_PLAIN_MESHES = 0x100,
    DRAW_SKIP_LIGHTS = 0x200,
    DRAW_SECTOR_BOXES = 0x400,     // editor passes, while no game runs
  };
  // The frame's drawing: pass 10 twice for anaglyph glasses (red eye, blue eye, then all colours
  // again) when the Rendering setting asks for it, any other pass once.
  void RenderPass(int pass, int flags);
  // Culls into the Visible list (through the sector holding the game camera, else through the
  // terrain's blocks), animates, draws terrain, objects, attacks, character extras and effects,
  // flushes the render queue, darkens shadow volumes and draws the debug labels. Nothing while
  // drawing is disabled: the Visible list then keeps the last cull.
  void DrawWorld(int pass, int flags);
  // Render on each Visible member the flags and the draw filter let through, filing labels.
  void DrawVisible(int stage, int pass, int flags);
  void DrawAttacks(int stage);
  void DrawEffects(int stage);
  // The GL passes of the attacks' and effects' elements, once the pools have been flushed.
  void DrawElementPasses();
  // The game pass's lens flares into the frame's flare queue: those the cull left out too.
  void QueueLensFlares();
  // The extra drawing of the characters that are on the Visible list.
  void DrawCharacterExtras(int stage);
  // DrawTransformed on the Visible members whose kind shares a bit with the mask.
  void PrepareVisible(uint32_t kindMask, int pass);
  // The animation walk of the drawing pass: Animate on every member of the Animated list, which
  // members may leave as they go; timed under "CA:Animations".
  void AnimateAll(int64_t now, float step);
  // Pieces of DrawWorld's sequence for callers that want one of them alone.
  void DrawDynamicParts();
  void DrawGamePass(int pass, int flags);
  void DrawObjectsPass(int pass, int flags);
  // Follows the selected object with the aim marker and writes its screen point to the
  // targetter's PosX and PosY; sets the targetter's validTarget unless a selected object cannot
  // be targeted. Once per drawn pass 10.
  void UpdateTargetMarker();
  // The scene's lights, lightmapped and vertex-lighted meshes, texels and triangles, logged.
  void ReportStatistics();
  // Every class word of the used templates ("T:name") and the objects ("O:name"), keyed.
  void ReportClassWords(sKeyedTextList& list);
  // Forwards to the core's DeleteTree with its folder rules: 0 done, -1 refused.
  static int DeleteFolderTree(const char* path);
  // The objects the last DrawVisible filed for labels; emptied at the end of every DrawWorld.
  const Dynarray<CBaseObject*>& GetLabels() const { return Labels; }
  static constexpr int kLabelRoom = 1000;
  // The label's text by the Game debug setting Display_description; false for none.
  bool GetLabelText(const CBaseObject* object, char* text, int size) const;
  // Whether a drawn object is filed for a label by Display_description; both the unsectored
  // pass and the sector walk ask it, so a setting labels the same objects on either path.
  static bool TakesLabel(const CBaseObject& object);

  // Whether a game runs (the application hands it down through SetGameRunning): editor passes
  // draw the sectors' boxes only while none does, and the terrain's slot boxes grow with moving
  // objects drawn in the game instead of being recomputed over every object.
  static inline bool GameRunning = false;
  // The flag, and the current manager's terrain with it; a manager made later hands it to its
  // own terrain.
  static void SetGameRunning(bool running);
  // The length of the frame being drawn in seconds, for the animation walk; the application
  // hands it down, and none means 0.
  static inline const float* FrameElapsed = nullptr;
  // The game's loading state (0 playing) and filter flags (0x200: the characters stand still),
  // handed down by the application the same way; none reads as 0.
  static inline const int32_t* LoadingState = nullptr;
  static inline const int32_t* FilterFlags = nullptr;
  // The target marker: the object it follows, when its move from MarkerStart began, and where
  // it stands now.
  CBaseObject* MarkedObject = nullptr;
  int64_t MarkerMoveStart = 0;
  CVector3 MarkerStart{0, 0, 0};
  CVector3 MarkerPosition{0, 0, 0};
  // ---------------------------------------------------------------------------------------------

  // Script services: the root's select operation on the whole tree (the mode with the subtree
  // bit), and the fog and cloud-shadow flags of one terrain block (nothing outside the 64 x 64
  // grid or where there is no block).
  void SelectAll(int mode);
  void SetTerrainFog(int x, int z, bool fog);
  void SetTerrainCloudShadow(int x, int z, bool shadow);

  // Lookups in tree order (a parent before its children, children in their order, the root
  // first); names compare exactly, case included.
  CBaseObject* FindObjectByID(uint32_t id) const;
  CBaseObject* FindObjectByName(const char* name) const;
  // Whether the pointer is a live object of this manager's tree, without dereferencing it
  // unless the registry knows it alive.
  bool IsObjectPointerValid(const void* pointer) const;

  // The counter becomes the largest id in use plus one; an object carrying the "no object" id
  // gets a fresh one. Answers the counter.
  uint32_t ResetObjectIDCounter();
  // The saved game's "OBJM" content, written or read as the file's mode is; reading appends
  // every object it makes to the file's loaded-objects list.
  // Writes or reads the manager's part of a saved game inside "OBJM". Loading expects a manager
  // that holds only its root.
  void Serialize(CChunkFile& file);
  // After a load's references are resolved: the child lists rebuilt from each loaded object's
  // parent in the saved order, so an object that could not be made breaks no chain; an ordered
  // list whose saved links are damaged is rebuilt from its membership bytes.
  void RelinkLoadedTree(const Dynarray<void*>& loaded);
  // Compacts the ids into 0 to n - 1 for n objects, moving the largest first.
  void RenumberObjectIDs();
  // The id a new object takes. The counter never reaches the "no object" id: before it would,
  // the ids are compacted.
  static uint32_t TakeNextObjectID();
  static uint32_t GetNextObjectID() { return NextObjectID; }
  static void SetNextObjectID(uint32_t value) { NextObjectID = value; }

  // Attaches a new object under the parent (the root when none) and lays it out in the
  // schematic view.
  CBaseObject* AddObjectToScene(CBaseObject* object, CBaseObject* parent);
  // Carrying an object to the next level's manager: it leaves every list of this one, and the
  // answer names the lists it was on, one bit each; JoinLists puts it on the same lists of the
  // manager it arrives in.
  uint32_t LeaveEveryList(CBaseObject* object);
  void JoinLists(CBaseObject* object, uint32_t lists);
  // Makes an object of the template in the slot as the parent's last child (the root's when
  // none) with the next schematic position and the current layer; none for an unknown slot, for
  // a template that makes none, and for a second object of a one-instance template. In editor
  // mode the Editor settings decide whether the selection is cleared first and the new object
  // selected.
  CBaseObject* CreateObjectFromTemplateIndex(int slot, CBaseObject* parent, bool editorMode);
  CBaseObject* CreateObjectFromTemplateName(const char* internalName, CBaseObject* parent,
                                            bool editorMode);

  // Spawning: an object of a template hung into the tree under the parent (the root when none),
  // without any start-up call; those are the caller's. Null for no template, a one-instance
  // template that an object of the tree already uses, or a template that makes no object.
  CBaseObject* SpawnObjectByTemplateIndex(int slot, CBaseObject* parent);
  CBaseObject* SpawnObjectByTemplate(CBaseTemplate* t, CBaseObject* parent);
  // The template whose internal name equals the text, case included.
  CBaseObject* SpawnObjectByTemplateName(const char* internalName, CBaseObject* parent);

  int AddLayer(const char* name);
  void RemoveLayer(int index);
  void SetLayerHidden(int index, bool hidden);
  void SetLayerFrozen(int index, bool frozen);
  bool IsLayerHidden(int index) const;
  bool IsLayerFrozen(int index) const;
  int GetLayerCount() const { return Layers.count; }
  // ---- Lightmaps (ObjectManagerLightmaps.cpp) ----
  // The scene's lightmap pak (the compressed one when the Rendering settings ask for texture
  // compression and the driver has it, else the TGA one) bound to every lightmap record of the
  // meshes and terrain blocks. After a scene load, a pak writing and a video-settings change.
  void LoadLightmapPaks();
  // Writes the scene's paks from the lightmap images of its folder: with an update list only its
  // entries of the compressed pak are replaced, else both paks are written anew. Then reloads.
  void GenerateLightmapPaks(const Dynarray<sLightmapUpdate>* updates);
  // Editor entry points: the lightmaps of every plain mesh and terrain block, after emptying the
  // scene's Lightmaps folder; or of the selected meshes (with onlyMissing: of those meshes and
  // blocks whose image file is missing, which become the selection). False when nothing was
  // generated.
  bool GenerateAllLightmaps();
  bool GenerateSelectedLightmaps(bool onlyMissing);
  void LightmapsComputedHook() {}
  void SceneLoadedHook() {}
  // The baked vertex colours of the level-of-detail meshes.
  CVertexPackfile VertexPackfile;
  // The size of the lightmap data of the pak last loaded; 0 when none loaded.
  int32_t LightmapDataSize = 0;
  // The scene's pak files of both kinds in its Lightmaps folder; empty without a scene folder.
  static std::string GetLightmapPakPath(bool compressedTextures);

  // ---- Mesh hierarchy optimiser (HierarchyOptimizer.cpp) ----
  // Merges every eligible hierarchy under the scene root (only the selected ones when asked)
  // into one mesh object of a generated template; the members stay, marked as its sources.
  void OptimizeHierarchies(bool selectedOnly);
  // Merges one hierarchy; false when it was left as it was.
  bool OptimizeHierarchy(CBaseObject* root);
  // Deletes the merged objects (the selected ones only when asked) and clears their sources'
  // marks.
  void RemoveOptimizations(bool selectedOnly);
  // The counts of the last optimising run.
  int32_t OptimizedObjectsBefore = 0;
  int32_t OptimizedObjectsAfter = 0;
  int32_t OptimizedMaterialsBefore = 0;
  int32_t OptimizedMaterialsAfter = 0;

  // Partners an object tells when it moves or dies. The manager owns the terrain and the
  // sector chain; the transfer list (objects carried to the next level) is the scene loader's,
  // handed down. The free-space map, which objects ask for the ground, is the manager's own
  // unless another is handed down.
  CTerrain* Terrain = nullptr;
  // The terrain blocks the last container read made, in file order (the terrain owns them).
  std::vector<CTerrainBlock*> NewBlocks;
  CFreeSpaceMap* FreeSpaceMap = nullptr;
  CFreeSpaceMap* OwnFreeSpaceMap = nullptr;  // owned
  // The point the player walks towards with the walk-to-target control; zero for none.
  CVector3 MovementTargetPoint{0, 0, 0};
  CSector* Sectors = nullptr;
  CTimedEventManager* TimedEvents;
  CLuaSystem* ScriptHost;
  Dynarray<CBaseObject*>* TransferList = nullptr;
  // The carried objects while the level switch takes each out of the scene: their handlers may
  // not delete any of them, as the walk still has to reach them.
  const Dynarray<CBaseObject*>* LeavingObjects = nullptr;
  // The rest of what the scene loader hands down for the game start: the ticks kept across a level
  // switch (appended to the timed events, then emptied), the destination point carried objects go
  // to (empty for none), whether an arrival anywhere is accepted with the offset, and the folder of
  // the scene now loaded (its local script and its level save).
  Dynarray<sTimedScriptEvent*>* CarriedTimedEvents = nullptr;
  std::string EntryPoint;
  bool UseEntryPosition = false;
  CVector3 EntryPosition;
  std::string CurrentScene;

  CObjectRegistry Registry;

  int32_t BeginGameRunning = 0;  // 1 while the game-start sequence runs
  int32_t BusyWord = 0;  // pending requests; the scene loader may step only while this is 0
  CTargetter Targetter;
  // The selections that scripts read and the object under the cursor.
  CBaseObject* SelectedObject = nullptr;
  CBaseObject* SelectedItem = nullptr;
  // The player's aim: when aiming at the aim object began, the last accuracy update, and how far
  // the aim has matured (0 to 1). Saved with the game.
  CGameTime AimStart;
  int64_t LastAimUpdate = 0;
  CBaseObject* AimObject = nullptr;
  float AimProgress = 0;
  CBaseObject* HoveredObject = nullptr;
  // HoveredObject's life stamp: a script may delete the object between two frames.
  uint64_t HoveredStamp = 0;
  CVector3 HoverPoint{0, 0, 0};
  CCombatEffect* HoverHighlight = nullptr;  // owned by the Effects list; cleared as it ends
  // The records the running walks over Attacks and Effects visit next.
  CCombatEffect* NextAttackInWalk = nullptr;
  CCombatEffect* NextEffectInWalk = nullptr;
  // The previous cursor pick's result, so its debug lines come once per change.
  int32_t LastPickCode = -1;
  const CBaseObject* LastPickObject = nullptr;
  // The game's hearing factor: a noise of loudness L reaches L times it in world units. The
  // application hands it down.
  static inline float NoiseMultiplier = 0;
  // The statistics rows that time the world update's phases, and the core's frame counter that
  // paces the script collection: the application hands both down.
  static inline sStatRow* StatRows = nullptr;
  static inline uint32_t FrameCounter = 0;
  // Starts recording (mode 1) or replaying (mode 2) the game at the end of the game start; the
  // application hands it down, and none means no recorder.
  static inline void (*StartGameRecorder)(int recorderMode, const CGameTime& start) = nullptr;
  // The dialog-camera flag (0 while the player has control) and the cursor position in the
  // window's pixels; the application hands them down. Without them: no dialog, the window centre.
  static inline const int32_t* DialogCameraMode = nullptr;
  static inline const int32_t* CursorX = nullptr;
  static inline const int32_t* CursorY = nullptr;
  // The camera controller that turns the camera behind the player at the game start; the
  // application hands it down.
  static inline CCameraController* GameControl = nullptr;
  // The folder of the current save, where the level saves lie; the application hands it down.
  static inline std::string CurrentSaveFolder;
  // The game's start stamp: the game time and the counter frequency when BeginGame began.
  CGameTime GameStartTime;
  double GameStartFrequency = 0;
  static void StartStatRow(int row) {
    if (StatRows && StatRows[row].Watch) StatRows[row].Watch->Start();
  }
  static void StopStatRow(int row) {
    if (StatRows && StatRows[row].Watch) StatRows[row].Watch->Stop();
  }
  // The scene's identifier, made at each save of the scene file; at most 27 characters.
  std::string SceneID;
  // The templates the scene file names as its own ("using-template"), temporary ones aside.
  Dynarray<CBaseTemplate*> SceneTemplates;
  int32_t ModeWord = 0;
  uint8_t StateByte = 0;  // cleared by the application object's set-up
  uint8_t DrawingEnabled = 1;
  uint32_t GameUpdateCount = 0;  // world updates run since the manager was made
  bool LayersEnabled = false;  // until Init the layer tests answer false
  int32_t CurrentLayer = 0;
  Dynarray<sLayer> Layers;

  OBJECT_MANAGER_LIST(Usable, CBaseObject)
  OBJECT_MANAGER_LIST(Targetable, CBaseObject)
  OBJECT_MANAGER_LIST(Update, CBaseObject)
  OBJECT_MANAGER_LIST(Visible, CBaseObject)
  OBJECT_MANAGER_LIST(PlayerCharacters, CListedCharacter)
  OBJECT_MANAGER_LIST(Fliers, CBaseObject)
  OBJECT_MANAGER_LIST(Characters, CListedCharacter)
  OBJECT_MANAGER_LIST(Animated, CBaseObject)
  OBJECT_MANAGER_LIST(TestBoxes, CTestBoxObject)
  OBJECT_MANAGER_LIST(MoveableTestBoxes, CTestBoxObject)
  OBJECT_MANAGER_LIST(Lights, CLightObject)
  OBJECT_MANAGER_LIST(Flags, CFlagObject)
  OBJECT_MANAGER_LIST(Items, CItemObject)
  OBJECT_MANAGER_LIST(Paths, CPathObject)
  OBJECT_MANAGER_LIST(Temporary, CBaseObject)
  OBJECT_MANAGER_LIST(DCMeshes, CMeshObject)
  OBJECT_MANAGER_LIST(Platforms, CMeshObject)
  OBJECT_MANAGER_LIST(Attacks, CCombatEffect)
  OBJECT_MANAGER_LIST(Effects, CCombatEffect)
  OBJECT_MANAGER_LIST(Noticeable, CBaseObject)
  OBJECT_MANAGER_LIST(Faded, CBaseObject)

 private:
  void PrintTimingLine(const char* step, const CGameTime& since) const;
  int TakeFreeRequest();
  bool IsDeleteOf(const sObjectRequest& entry, const CBaseObject* object) const;
  void FinishRequest(sObjectRequest& entry);
  bool CreateRequested(sObjectRequest& entry, const CGameTime& time);
  bool DuplicateRequested(sObjectRequest& entry, const CGameTime& time);
  void DeleteRequested(sObjectRequest& entry);
  // The delete events of the direct children and of the object, then the deletion of what is
  // still alive; the events' scripts may delete any of them first.
  void DeleteWithEvents(CBaseObject* object, uint64_t stamp);
  void PostInitCreated(sObjectRequest& entry, const CGameTime& time);
  bool IsTemplateUsedInTree(const CBaseTemplate* t) const;
  // One saved "elem" of "Objs": an object of the named template, filled from its items.
  void LoadObject(CChunkFile& file);
  // The start-up of new objects: the staged statuses, the requester's callback with the first
  // object, the init script events and status 2. With `gated`, the first object gets anything
  // after status -3 only when it is on the Update list.
  void StartNewObjects(Dynarray<sHeldObject>& objects, ObjectRequestCallback callback,
                       sThreadMessage* parameters, const CGameTime& time, bool gated);
  // The object and its subtree, each with its life stamp.
  Dynarray<sHeldObject> HoldSubtree(CBaseObject* object);
  // The transferred objects (the transfer list's with their subtrees), registered here.
  void CollectTransferredObjects(Dynarray<CBaseObject*>& objects);
  void RenumberTransferredObjects(const Dynarray<CBaseObject*>& objects);
  void PlaceTransferredCharacters(const Dynarray<CBaseObject*>& objects,
                                  CBaseObject* destination, bool relative,
                                  const CVector3& offset);
  // Opens a file of the scene's pak folder for writing, after making the folder.
  std::FILE* OpenScenePakForWriting(const char* path);
  void UpdateFliers(const CGameTime& time);
  void CollectScriptGarbage();
  void UpdateCharacters(const CGameTime& time);

  sObjectRequest Requests[kRequestCount];
  bool UpdateRunning = false;
  // The drawing pass's pieces and its label array (ObjectManagerDraw.cpp).
  void ReserveLabels();
  void AddLabel(CBaseObject* object);
  void DrawLabels();
  void DrawAimMarker();
  void DrawShadowVolumeQuad();
  void DrawSectoredPass(CSector* sector, int pass, int flags);
  void DrawUnsectoredPass(int pass, int flags);
  Dynarray<CBaseObject*> Labels;

  CScene* Scene = nullptr;
  static inline uint32_t NextObjectID = 0;  // survives the instance
};

#undef OBJECT_MANAGER_LIST

extern CObjectManager* gObjectManager;  // null before start-up stage 1 and after the release
