/*
 * Runs the interface that lies over the game: the in-game console, performance graphs, cursor,
 * debug text, fade and recorder pictures. Constructing the layer fills callback tables through
 * which the console, screens and dialogs reach the game's state. Start then loads pictures and
 * strings and lists the console and graphs as items, and OnMouseMove walks that list while keys
 * and characters go to the focused item. DrawOverlay paints in a fixed order, with the fade over
 * everything else. Release empties the list before the graphs it points into, and Start must run
 * again before mouse movement is dispatched.
 */
#include "effects/FlashAnimationShaderElements.h"
#include "app/UserInterfaceLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/Game.h"
#include "app/InputState.h"
#include "app/KeyBindings.h"
#include "app/SceneLoader.h"
#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "core/StatsTable.h"
#include "mesh/Skinning.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "render/Font.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/ScreenRect.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "ui/DialogManager.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/UIStringTable.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "characters/WeaponModuleObject.h"

CUserInterfaceLayer gUserInterfaceLayer;
Dynarray<sDisplayModeRecord> gDisplayModes16;
Dynarray<sDisplayModeRecord> gDisplayModes32;
// ListDisplayModes asks for modes through this pointer, so another enumerator can be put in its
// place. It has to return false past its last mode, since that ends the listing.
bool (*gEnumDisplayModes)(int modeNumber, DEVMODE* mode) = Sys_EnumDisplaySettings;

namespace {

const int kPictureCategory = 8;  // textures of the user interface

// Both numbers must match one pair exactly: 1280x960 is offered, while 1280x1024 is refused
// although its width is in the table.
bool IsOfferedSize(uint32_t width, uint32_t height) {
  static const uint32_t kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864},
                                       {1280, 960}};
  for (const auto& size : kSizes)
    if (size[0] == width && size[1] == height) return true;
  return false;
}

// Rebuilds both mode lists from nothing, so it can run at every start. Modes are asked for by
// number from 0 until the enumerator refuses one, with 300 as the upper bound.
void ListDisplayModes() {
  gDisplayModes16.Clear();
  gDisplayModes32.Clear();
  for (int n = 0; n < 300; n++) {
    DEVMODE mode = {};
    mode.dmSize = 148;
    if (!gEnumDisplayModes(n, &mode)) break;
    const uint32_t bits = mode.dmBitsPerPel;
    // Depths of 4 and 8 bits are dropped silently; a depth such as 24 gets past this line, finds
    // no list and is reported on the console.
    if (bits == 8 || bits == 4) continue;
    Dynarray<sDisplayModeRecord>* list = bits == 16 ? &gDisplayModes16
                                         : bits == 32 ? &gDisplayModes32
                                                      : nullptr;
    if (!list) {
      CConsole::print(2, "Unrecognized color resolution (not 16bit or 32bit): %dx%dx%d",
                      int(mode.dmPelsWidth), int(mode.dmPelsHeight), int(bits));
      continue;
    }
    if (!IsOfferedSize(mode.dmPelsWidth, mode.dmPelsHeight)) continue;
    // The enumerator can give one size several times, for example 1024x768 at two refresh rates.
    // Only size and depth are kept, so the second one finds its match here and is skipped.
    const bool listed = std::any_of(list->begin(), list->end(), [&](const sDisplayModeRecord& r) {
      return uint32_t(r.Width) == mode.dmPelsWidth && uint32_t(r.Height) == mode.dmPelsHeight;
    });
    if (listed) continue;
    sDisplayModeRecord record = {};
    // The limit of 31 counts the closing zero, so at most 30 characters of text are written.
    std::snprintf(record.Text, 31, "%dx%d", int(mode.dmPelsWidth), int(mode.dmPelsHeight));
    record.Width = int32_t(mode.dmPelsWidth);
    record.Height = int32_t(mode.dmPelsHeight);
    list->Add(record, true);
  }
  std::sort(gDisplayModes16.begin(), gDisplayModes16.end(), DisplayModeBefore);
  std::sort(gDisplayModes32.begin(), gDisplayModes32.end(), DisplayModeBefore);
}

// A picture of the layer: registered, loaded and bound; the slot as the load left it.
int LoadPicture(const char* name) {
  // Without a texture manager the answer is -1, which BindPicture and ReleasePicture both turn
  // away, so callers can store the result unchecked.
  if (!gTextureManager) return -1;
  const int slot = gTextureManager->Load(gTextureManager->Register(name, kPictureCategory), 0);
  if (slot >= 0 && slot < int(gTextureManager->Slots.size()))
    gTextureManager->Slots[size_t(slot)].Bind();
  return slot;
}

void ReleasePicture(int slot) {
  // Out-of-range slots are ignored, so Release can hand over all its pictures, including those
  // whose load gave -1.
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return;
  gTextureManager->Slots[size_t(slot)].Release();
  gTextureManager->Slots[size_t(slot)].FreeImage();
}

}  // namespace

bool DisplayModeBefore(const sDisplayModeRecord& a, const sDisplayModeRecord& b) {
  return a.Width < b.Width || a.Height < b.Height;
}

// The console's and the graphs' notices are left to their owners at exit: the layer is a
// program-long singleton and touches no other one from its destructor. Only the program-wide
// pointer to its console goes, so no print reaches a console that is gone.
CUserInterfaceLayer::~CUserInterfaceLayer() {
  // The comparison matters: if another console has been installed since, its pointer stays.
  if (gInGameConsole == &InGameConsole) gInGameConsole = nullptr;
}

// The layer is a global object, so this runs during static initialisation. It stores only
// callbacks and addresses; the fields of gGame are read later, when a callback is called or a
// stored pointer is followed.
CUserInterfaceLayer::CUserInterfaceLayer() {
  // The console lives in the renderer's floor: the game's command interpreter and its
  // screenshot request reach it from here.
  gInGameConsole = &InGameConsole;
  // KeyBindings is looked up at each call, not here, so the console may exist before the bindings
  // do and after they are gone; in between a command line is simply ignored.
  CInGameConsole::Commands.Execute = [](const char* line) {
    if (gGame.KeyBindings) gGame.KeyBindings->ExecuteCommand(line);
  };
  CInGameConsole::Commands.BeginCompletion = [](const char* prefix) {
    if (gGame.KeyBindings) gGame.KeyBindings->BeginCompletion(prefix);
  };
  CInGameConsole::Commands.NextCompletion = []() -> const char* {
    return gGame.KeyBindings ? gGame.KeyBindings->NextCompletion() : nullptr;
  };
  CInGameConsole::IsScreenshotPending = [] { return gGame.ScreenshotsPending != 0; };
  // The screens live in the user interface's floor: the key state, the window, the clocks and
  // the current screen are the game's and reach them from here.
  sUIHostHooks& host = CLEUserInterfaceScreen::Host;
  host.GetKey = CInputState::GetKey;
  host.WasKeySeenReleased = [](int key) {
    // Only the low 16 bits name the key, so 0x1001B is looked up as 0x1B. The range check then
    // keeps the index inside KeyReleaseSeen, and key 0 counts as not released.
    const int k = key & 0xFFFF;
    return k > 0 && k < VIRTUAL_KEY_COUNT && gGame.KeyReleaseSeen[k] != 0;
  };
  host.ResetKeyboard = CInputState::ClearExtraKeys;
  host.GetWindow = [] { return gGame.Window; };
  host.GetClientSize = [](int* width, int* height) {
    *width = gGame.displayWidth;
    *height = gGame.displayHeight;
  };
  host.ScreenDestroyed = [](CLEUserInterfaceScreen* screen) {
    // Only the current screen is cleared. If a new screen has already taken its place, destroying
    // the old one leaves the new one current.
    if (gGame.CurrentScreen == screen) gGame.CurrentScreen = nullptr;
  };
  // The screens get the addresses of the game's clocks, not copies, so they see each new frame's
  // time without another call.
  host.GameTime = &gGame.CurrentFrameTime;
  host.UniversalTime = &gGame.CurrentSystemTime;
  // The running dialogs likewise reach the game's screen, cutscene flag and camera control.
  sDialogHostHooks& dialogs = gDialogHost;
  dialogs.CurrentScreen = [] { return gGame.CurrentScreen; };
  // The effects' screen flash reaches the same screen.
  gEffectScreenHost.CurrentScreen = []() -> CLuaElement* { return gGame.CurrentScreen; };
  dialogs.CameraSwitch = [](bool toDialog) { DialogCameraSwitch(toDialog, 0); };
  dialogs.SetCutsceneRunning = [](bool running) { gGame.interactiveDialogIsRunning = running; };
  // This callback and the camera ones below use gGame.Control directly, so the control object has
  // to exist before a dialog moves the camera.
  dialogs.UseLinkedCamera = [](CMeshObject* object, const Vector& offset, const Vector& rotation,
                               float distance) {
    gGame.Control->UseLinkedCamera(object, offset, rotation, distance);
  };
  dialogs.UseObjectCamera = [](CCameraObject* camera, float zoomOffset) {
    gGame.Control->UseObjectCamera(camera, zoomOffset);
  };
  dialogs.UseFreeCamera = [](const CVector3* position, const CVector3* rotation, float zoom) {
    // Position and rotation count only as a pair. If either is null, the form without arguments is
    // used and the zoom is dropped as well.
    if (position && rotation) {
      gGame.Control->UseFreeCamera(*position, *rotation, zoom);
    } else {
      gGame.Control->UseFreeCamera();
    }
  };
  dialogs.ApplyCamera = [](float time, int kind) { gGame.Control->ApplyCamera(time, kind); };
  dialogs.IsCameraInTransition = [] { return gGame.Control->IsInTransition(); };
  dialogs.ResetCameraToPlayer = [] { gGame.Control->ResetCameraToPlayer(); };
  dialogs.GetCameraZoom = [] { return gGame.Control->GetCameraZoom(); };
}

// Brings the layer up in dependent steps: the font and strings first, then the pictures, then the
// items, which are all listed before the first OnStart. Started is set near the end, so mouse
// movement arriving earlier is recorded but not dispatched.
void CUserInterfaceLayer::Start() {
  ListDisplayModes();
  RecaptureMouse();
  Sys_SetKeyToggle(VK_NUMLOCK, true);

  for (CHotRect*& item : Items) item = nullptr;
  ItemCount = 0;
  CaptureItem = nullptr;
  FocusItem = nullptr;
  GameRunning = false;
  CursorPicture = 0;
  PointerX = 0;
  PointerY = 0;
  // The font may be null here; PrintWithSystemFont then only advances the position by fixed cells.
  SystemFont = gFontManager ? gFontManager->FindFont("system") : nullptr;
  CTextPanel::SystemFont = SystemFont;

  // The table is emptied first because the five files are loaded into it one after another, and a
  // second start would otherwise add to the old entries.
  gUIStringTable.Clear();
  static const char* const kStringFiles[] = {"nameStrings.gamestr", "systemStrings.gamestr",
                                             "iteminfos.gamestr", "quests.gamestr",
                                             "monsters.gamestr"};
  for (const char* file : kStringFiles) {
    char path[600];
    // Without the main settings the files are sought in the working directory, for example
    // ".\quests.gamestr".
    std::snprintf(path, sizeof path, "%s\\%s", gMainFeel ? gMainFeel->GetGlobalsDirectory() : ".",
                  file);
    gUIStringTable.Load(path);
  }
  CConsole::print("User interface strings: %d entries", gUIStringTable.Entries.count);

  CursorPicture = LoadPicture("cursor.tga");
  CurrentCursor = CursorPicture;
  ReplayPicture = LoadPicture("Replay.tga");
  Record1Picture = LoadPicture("Record1.tga");
  Record2Picture = LoadPicture("Record2.tga");

  // The console takes index 0, so OnMouseMove tests the graphs before it.
  AddItem(&InGameConsole);
  const int first = Graphs.Grow(STAT_ROW_COUNT, false, true);
  // The list keeps the addresses of elements inside Graphs, so that array must not grow or be
  // cleared while they are listed. A negative result from Grow lists no graph at all.
  for (int i = first; i >= 0 && i < Graphs.count; i++) AddItem(&Graphs[i]);
  for (int i = 0; i < ItemCount; i++) Items[i]->OnStart();
  LayoutGraphs();

  NewGameRequest = false;
  InGameConsole.Reset();
  InGameConsole.SetBackgroundTexture("console_background.tga");
  // Cleared a second time, after the OnStart calls and the console's reset, so that the layer
  // starts with no capture or focus whatever those calls did.
  CaptureItem = nullptr;
  FocusItem = nullptr;
  Started = true;
  Reload();
}

// Undoes Start. The order matters for the items: each one gets OnRelease and leaves the list while
// the graph array still exists, and only then is the array cleared.
void CUserInterfaceLayer::Release() {
  for (int slot : {CursorPicture, ReplayPicture, Record1Picture, Record2Picture})
    ReleasePicture(slot);
  InGameConsole.ReleaseResources();
  for (int i = 0; i < ItemCount; i++) {
    Items[i]->OnRelease();
    Items[i] = nullptr;
  }
  ItemCount = 0;
  CaptureItem = nullptr;
  FocusItem = nullptr;
  Graphs.Clear();
  gUIStringTable.Clear();
  // Released, the layer has nothing to dispatch to until it is started again.
  Started = false;
}

// Refits the layer to the current display size. The new width and height must already be in gGame,
// because the layout reads them from there.
void CUserInterfaceLayer::Reload() {
  LayoutGraphs();
  if (gFontManager) gFontManager->ReloadAllFonts();
  if (gGame.CurrentScreen) gGame.CurrentScreen->BroadcastResolutionChanged();
}

// Stacks the shown graphs in columns, top to bottom, each new column further left. A graph takes
// 132 by 64 pixels and the steps are 134 and 66, which leaves gaps of 2. At a display height of
// 480 a column holds seven graphs, at y 0 to 396: the next y is 462, and 462 + 66 = 528 exceeds
// 480, so the eighth starts at y 0 with x at -266.
void CUserInterfaceLayer::LayoutGraphs() {
  CHotRect::ViewWidth = gGame.displayWidth;
  CHotRect::ViewHeight = gGame.displayHeight;
  int x = -132;
  int y = 0;
  for (int i = 0; i < STAT_ROW_COUNT && i < Graphs.count; i++) {
    CPerfGraph& graph = Graphs[i];
    graph.Shown = gGame.StatRows[i].Shown;
    // A hidden graph takes no place, so the ones after it close up.
    if (!graph.Shown) continue;
    const sStatsTableRow& row = gStatsTable[i];
    graph.SetFromPixels(x, y, 132, 64);
    graph.SetRange(row.GraphMinimum, row.GraphMaximum);
    graph.SetName(row.Name);
    graph.SetLabels(row.Switches[0] != 0, row.Switches[1] != 0, row.Switches[2] != 0);
    y += 66;
    if (y + 66 > gGame.displayHeight) {
      y = 0;
      x -= 134;
    }
  }
}

void CUserInterfaceLayer::RecaptureMouse() {
  Sys_SetCapture(gGame.Window);
  // The pointer goes to the middle of the screen, which need not be the middle of the window.
  Sys_SetCursorPos(Sys_GetScreenWidth() / 2, Sys_GetScreenHeight() / 2);
}

// The order of the calls decides who wins the hit test. Once kMaxItems are listed a further item
// is left out, and then gets neither OnStart, mouse events nor OnRelease from the layer.
void CUserInterfaceLayer::AddItem(CHotRect* item) {
  if (ItemCount < kMaxItems) Items[ItemCount++] = item;
}

// Works in two passes: first the shown, unlocked items hear of the movement wherever the pointer
// is, then one target gets OnHover. True means the movement was taken; false means that no item
// claimed it or that the capturing item is locked.
bool CUserInterfaceLayer::OnMouseMove(int flags, int x, int y) {
  PointerX = x;
  PointerY = y;
  // The position is stored before this test, so the cursor still follows the mouse while
  // dispatching is held back.
  if (!Started || NewGameRequest) return true;
  // The last listed item is the topmost: it hears the movement first and wins the hit test.
  for (int i = ItemCount - 1; i >= 0; i--) {
    CHotRect* item = Items[i];
    // NoBroadcast shuts an item out of this pass only; it can still be hit below and receive
    // OnHover.
    if (item->IsShown() && !item->NoBroadcast && !item->Locked) item->OnMouseMove(flags, x, y);
  }
  // A capturing item skips the hit test entirely and gets the hover even when the pointer is
  // outside it.
  CHotRect* target = CaptureItem;
  for (int i = ItemCount - 1; i >= 0 && !target; i--) {
    CHotRect* item = Items[i];
    if (item->IsShown() && item->Contains(x, y) && !item->Locked) target = item;
  }
  if (!target || target->Locked) return false;
  target->OnHover(flags, x, y);
  return true;
}

bool CUserInterfaceLayer::OnKeyDown(int key) {
  if (!FocusItem) return false;
  // Escape is left to the caller unless the focused item asks for it, so an item with focus does
  // not swallow the key by default.
  if (key == VK_ESCAPE && !FocusItem->AcceptsEscape) return false;
  FocusItem->OnKeyDown(key);
  return true;
}

bool CUserInterfaceLayer::OnChar(int character) {
  if (!FocusItem) return false;
  FocusItem->OnChar(character);
  return true;
}

// Draws back to front: graphs, console, cursor, statistics, then the fade. Each way out has to
// switch the 2D mode off again, including the early one during loading.
void CUserInterfaceLayer::DrawOverlay() {
  const int width = gGame.displayWidth, height = gGame.displayHeight;
  GLSet2DMode(true, width, height);
  // While a game loads only the console shows.
  if (gGame.LoadingState != 0) {
    InGameConsole.Draw();
    GLSet2DMode(false, 0, 0);
    return;
  }
  // With ray shooting off the pointer is the plain cursor again.
  if (gGame.DrawFilter & 0x80) CurrentCursor = CursorPicture;
  const float black[4] = {0, 0, 0, 1};
  GLSetLightModelAmbient(black);
  // A set bit in DrawFilter switches something off, so the graphs are drawn while 0x100 is clear.
  const bool panels = !(gGame.DrawFilter & 0x100);
  if (panels) {
    // The PreDraw calls for all graphs are finished before culling and depth testing go off;
    // drawing follows in a pass of its own.
    for (CPerfGraph& graph : Graphs)
      if (graph.Shown && !graph.KeptOutOfDrawing) graph.PreDraw();
  }
  GLDisable(GL_CULL_FACE);
  GLDisable(GL_DEPTH_TEST);
  if (panels) {
    for (CPerfGraph& graph : Graphs)
      if (graph.Shown && !graph.KeptOutOfDrawing) graph.Draw();
  }
  InGameConsole.Draw();
  const CGameTime now = gGlobalTimer.GetUniversalTime();
  const bool fading = IsFadeRunning(now);
  const int system = gGlobalFeel ? gGlobalFeel->Control_system : 0;
  // BindPicture comes last in the condition, so nothing is bound when the cursor is not wanted.
  // Its success also proves that CurrentCursor is a valid index for the slot lookup below.
  if (!fading && (system == 2 || system == 4) && BindPicture(CurrentCursor)) {
    // The cursor picture from the mouse position, at its own size.
    const CTextureSlot& picture = gTextureManager->Slots[size_t(CurrentCursor)];
    CScreenRect cursor;
    cursor.Set(float(PointerX), float(PointerY), float(PointerX + picture.Width),
               float(PointerY + picture.Height));
    GLSetBlendMode(4);
    cursor.DrawTextured(1, 1, 1, 1);
    gRenderStatistics.AddTriangles(2);
    GLSetBlendMode(0);
    GLDisable(GL_TEXTURE_2D);
  }
  DrawStatistics();
  if (fading) {
    CScreenRect screen;
    screen.Set(0, 0, float(width), float(height));
    GLSetBlendMode(4);
    screen.DrawFilled(0, 0, 0, FadeAlpha(now));
    gRenderStatistics.AddTriangles(2);
    GLSetBlendMode(0);
  }
  GLSet2DMode(false, 0, 0);
}

// Gives the share of the fade still to run, used as the opacity of the black rectangle. With a
// duration of 2 and 0.5 left the result is 0.25. The clamp holds it at 0 after the end and at 1
// when more time is left than the duration.
float CUserInterfaceLayer::FadeAlpha(const CGameTime& now) const {
  if (!(FadeDuration > 0)) return 0.0f;  // a fade of no length is over at once
  const double left = (FadeEndTime - now).TimeDifference(CGameTime::ZERO) / FadeDuration;
  return float(std::min(std::max(left, 0.0), 1.0));
}

// x and y are both input and output: they come back moved past the text. With draw false the call
// serves to measure, as DrawStatistics does for lines set against the right edge.
void CUserInterfaceLayer::PrintWithSystemFont(const char* text, float& x, float& y, bool draw,
                                              const float* colour) {
  if (CTextPanel::SystemFont) {
    CTextPanel::SystemFont->PrintNarrow(text, x, y, draw, colour, false);
  } else {
    // Nothing to print with: the lines still take their places, in cells of 8 by 16 pixels.
    x += float(std::strlen(text) * 8);
    y += 16.0f;
  }
}

namespace {

const float kWhite[4] = {1, 1, 1, 1};
const float kGrey[4] = {0.7f, 0.7f, 0.7f, 1};
const float kDarkGrey[4] = {0.3f, 0.3f, 0.3f, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kYellow[4] = {1, 1, 0, 1};
const float kRed[4] = {1, 0, 0, 1};
const float kCyan[4] = {0, 1, 1, 1};

// The filter bits mean "switched off". A filter of 5 therefore shows characters (1) and meshes (4)
// as off, particles (2) and terrain (8) as on.
const char* OnOff(int32_t filter, int32_t bit) { return (filter & bit) ? "off" : "on"; }

// A missing object or template gives an empty string, so the result can go straight into a %s.
const char* TemplateName(const CBaseObject* object) {
  return object && object->GetTemplate() ? object->GetTemplate()->Name : "";
}

// The path finder's busy flag, which its thread sets while requests are listed.
const char* PathfinderActivity() {
  // Relaxed order is enough because the flag only picks a word to print; no other data is read on
  // the strength of it.
  return gGame.PathfinderBusy.load(std::memory_order_relaxed) ? "active" : "inactive";
}

}  // namespace

// Feeds the graphs and then prints the debug sections that are switched on. The left-hand sections
// share one y, so each continues below the one before, except the dialog flags, which start again
// at 8. The lines at the right are placed from the bottom edge, 20 pixels apart.
void CUserInterfaceLayer::DrawStatistics() {
  // The graphs get their values before the settings are checked, so they keep running without any
  // debug settings.
  if (gGame.LoadingState == 0) {
    for (int i = 0; i < Graphs.count && i < STAT_ROW_COUNT; i++)
      Graphs[i].AddValue(int32_t(gGame.StatRows[i].Value));
  }
  const CGameDebugFeel* debug = gGameDebugFeel;
  if (!debug) return;
  const float width = float(gGame.displayWidth), height = float(gGame.displayHeight);
  float y = 0;
  char line[512];
  // One line at x, the cursor one line down.
  auto print = [&](float x, const float* colour) {
    PrintText(line, x, y, true, colour);
    return x;
  };
  // A line whose right end is 10 pixels from the right edge, at its own height.
  auto printRight = [&](float at) {
    float measured = 0, ignored = at;
    PrintText(line, measured, ignored, false, kWhite);
    float x = width - 10 - measured, lineY = at;
    PrintText(line, x, lineY, true, kWhite);
  };

  if (debug->Display_statistics) {
    const float fps = gGame.StatRows[STAT_ROW_FPS].Value;
    const int32_t filter = gGame.DrawFilter;
    // Before the first measured frame there is no frame time to show.
    std::snprintf(line, sizeof line, "FPS %.0f, Frame time=%.1fms", double(fps),
                  fps > 0 ? 1000.0 / double(fps) : 0.0);
    print(0, kWhite);
    std::snprintf(line, sizeof line, "%fMB on-demand textures bound.",
                  gTextureManager ? double(gTextureManager->GetBytesInUse()) / 1048576.0 : 0.0);
    print(0, kWhite);
    std::snprintf(line, sizeof line, "%d texture bind changes. %d bind changes with same texture.",
                  gRenderStatistics.Binds, gRenderStatistics.SameTextureBinds);
    print(0, kWhite);
    std::snprintf(line, sizeof line, "Chars %s * Particles %s * Meshes %s * Terrain %s",
                  OnOff(filter, 1), OnOff(filter, 2), OnOff(filter, 4), OnOff(filter, 8));
    print(0, kWhite);
    std::snprintf(line, sizeof line, "Rayshooting %s * Anims %s * Pathfinder %s",
                  OnOff(filter, 0x80), OnOff(filter, 0x10),
                  PathfinderActivity());
    print(0, kWhite);
    std::snprintf(line, sizeof line, "Sound in scripts %s * Setting model position %s",
                  OnOff(filter, 0x20), OnOff(filter, 0x40));
    print(0, kWhite);
    std::snprintf(line, sizeof line, "Player: %s", gMovementDebugText);
    print(0, kWhite);
    std::snprintf(line, sizeof line, "Skeleton animation: N=%d / O=%d / M=%d. T=%s",
                  gSkinningStats.unused, gSkinningStats.singleInfluence,
                  gSkinningStats.multiInfluence, gSkinningStats.vectorVariant ? "SSE" : "FPU");
    print(0, kWhite);
  }

  if (debug->Display_pathfinding_info && gObjectManager) {
    float x = 8;
    for (CBaseCharacterObject* c = AsCharacter(gObjectManager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      // The marks add up, so flags of 5 print "(chr)(out)".
      const int32_t flags = c->PathRequestFlags;
      std::snprintf(line, sizeof line, "%s %s%s%s%s", c->Name, c->OnItemList ? "(D)" : "",
                    (flags & 2) ? "(prv)" : "", (flags & 1) ? "(chr)" : "",
                    (flags & 4) ? "(out)" : "");
      // The state is atomic and is read once into a local, so all the comparisons below judge the
      // same value even if it changes meanwhile.
      const int32_t state = c->PathState.load(std::memory_order_acquire);
      const float* colour = state == PATH_QUEUED    ? (c->PathSecondFlag ? kYellow : kGreen)
                            : state == PATH_WITHDRAWN ? kRed
                            : c->OnItemList           ? kDarkGrey
                                                      : kGrey;
      print(x, colour);
      if (y >= height - 20) {
        y = 8;
        x = width / 2;
      }
    }
  }

  if (debug->Display_animated_objects && gObjectManager) {
    float x = 8, widest = x;
    for (CBaseObject* o = gObjectManager->Animated.first; o; o = o->AnimatedNode.next) {
      const bool visible = !o->Hidden;
      std::snprintf(line, sizeof line, "%s %s", o->Name, visible ? "Vis" : "");
      // Columns are as wide as their longest line: if that line ends at 210, the next column
      // starts at 218.
      widest = std::max(widest, print(x, visible ? kDarkGrey : kGrey));
      if (y >= height - 20) {
        y = 8;
        x = widest + 8;
      }
    }
  }

  if (debug->Display_pathfinding_stats) {
    // One call fills a local copy, and all rows are printed from it.
    const sPathfinderCounts counts = CPathfinder::GetCounts();
    const struct {
      const char* format;
      int32_t value;
    } rows[] = {{"found = %d", counts.found},       {"unavailable = %d", counts.unavailable},
                {"timeout = %d", counts.timeout},   {"toolong = %d", counts.tooLong},
                {"error = %d", counts.error},       {"aborted = %d", counts.aborted},
                {"removed = %d", counts.removed},   {"total calls = %d", counts.totalCalls}};
    for (const auto& row : rows) {
      std::snprintf(line, sizeof line, row.format, row.value);
      print(0, kWhite);
    }
    std::snprintf(line, sizeof line, "Pathfinder %s", PathfinderActivity());
    print(0, kWhite);
  }

  if (debug->Display_dialog_flags) {
    float x = 8;
    y = 8;
    for (const CDialogManager::sDialogFlag& flag : gDialogManager.Flags) {
      std::snprintf(line, sizeof line, "%s  [%s]", flag.Name.c_str(),
                    flag.Value ? "true" : "false");
      print(x, flag.Value ? kCyan : kRed);
      if (y >= height - 20) {
        y = 8;
        x = width / 2;
      }
    }
  }

  if (debug->Display_scene_name) {
    std::snprintf(line, sizeof line, "%s", gSceneLoader.CurrentScene);
    printRight(height - 80);
  }

  CBaseCharacterObject* player =
      gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr;
  if (debug->Display_PC_info && player) {
    // snprintf returns the length the full text would need, which may exceed the buffer. The
    // append below therefore runs only when that length fits; " Weapon: Sword" uses 14 characters
    // and leaves 498 of the 512 bytes.
    int used = std::snprintf(line, sizeof line, " Weapon: %s", TemplateName(player->CurrentWeapon));
    // The cast gives null for no weapon as well as for an object of another class, and the
    // ammunition part is then left out.
    const auto* weapon = dynamic_cast<const CWeaponObject*>(player->CurrentWeapon);
    if (weapon && weapon->UsesAmmo() && used >= 0 && size_t(used) < sizeof line) {
      const CWeaponModuleObject* ammo = weapon->CurrentAmmo;
      std::snprintf(line + used, sizeof line - size_t(used), " Ammo: %s %d",
                    ammo ? TemplateName(ammo) : "None", ammo ? ammo->CurrentBullets : 0);
    }
    printRight(height - 60);
    CBaseObject* selection = gObjectManager->SelectedObject;
    if (selection) {
      // The gap between the two tile boxes is shown times five, so a gap of 3 prints as 15.
      const int gap = selection->GetTileBox().MaxDistance(player->GetTileBox());
      used = std::snprintf(line, sizeof line, " Selection=%s (%s) Distance=%.0f", selection->Name,
                           TemplateName(selection), double(5 * gap));
      auto* enemy = dynamic_cast<CBaseCharacterObject*>(selection);
      if (enemy && used >= 0 && size_t(used) < sizeof line) {
        const float life = gLua.GetObjectNumber(enemy, "Life");
        const float maxLife = gLua.GetObjectNumber(enemy, "MaxLife");
        // A character without a maximum has no share of it to show.
        const double share = maxLife != 0 ? double(life) * 100.0 / double(maxLife) : 0.0;
        std::snprintf(line + used, sizeof line - size_t(used),
                      " Enemy: %s (%s) Health: %.0f (%.0f%%)", enemy->Name, TemplateName(enemy),
                      double(life), share);
      }
      printRight(height - 40);
    }
  }
}

// Refuses slot 0 as well as negative ones; 0 is what Start puts in CursorPicture before loading.
// On success texturing stays enabled, and the caller has to disable it after drawing.
bool CUserInterfaceLayer::BindPicture(int slot) {
  if (!gTextureManager || slot <= 0 || slot >= int(gTextureManager->Slots.size())) return false;
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(gTextureManager->Slots[size_t(slot)].Bind(false));
  return true;
}

// Mode 1 shows a blinking picture tinted red with a steady one twice as wide beside it; mode 2
// shows only the blinking replay picture. Any other mode returns before the drawing state is
// touched.
void CUserInterfaceLayer::DrawRecorderIndicator() {
  const int mode = gGameFeel ? gGameFeel->inputRecordMode : 0;
  if (mode != 1 && mode != 2) return;
  GLSet2DMode(true, gGame.displayWidth, gGame.displayHeight);
  GLSetBlendMode(4);
  // The pictures blink twice a second.
  const double seconds = gGlobalTimer.GetScaledUniversalTime().TimeDifference(CGameTime::ZERO);
  // Each half second is split in two: at 10.6 seconds the remainder is 0.1 and the picture shows,
  // at 10.3 it is 0.3 and the picture is hidden.
  const bool blinkOn = std::fmod(seconds, 0.5) < 0.25;
  CScreenRect first, second;
  first.Set(0, 0, 64, 64);
  second.Set(64, 0, 192, 64);
  auto draw = [](const CScreenRect& rect, float g, float b) {
    rect.DrawTextured(1, g, b, 1);
    gRenderStatistics.AddTriangles(2);
  };
  if (mode == 1) {
    if (blinkOn && BindPicture(Record1Picture)) draw(first, 0, 0);
    if (BindPicture(Record2Picture)) draw(second, 1, 1);
  } else if (blinkOn && BindPicture(ReplayPicture)) {
    draw(first, 1, 1);
  }
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  GLSet2DMode(false, 0, 0);
}
