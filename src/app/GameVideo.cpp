// Video memory: the geometry pools and vertex memory a running game draws from.
#include "app/Game.h"

#include <cstdio>
#include <cstring>

#include "app/Startup.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/MainFeel.h"
#include "render/Camera.h"
#include "render/Frame.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/NRAEffects.h"
#include "render/RenderState.h"
#include "render/VertexMemory.h"
#include "ui/LEUserInterfaceScreen.h"
#include "visuals/Efx3dVisLibrary.h"

namespace {

const int kAgpMegabytes = 32;

}  // namespace

bool (*CGame::SaveScreenshotCall)(const char*, const char*, int, int) = SaveScreenshot;

void CGame::AllocateVideoMemory() {
  CConsole::print("Starting game... (initializing video memory)");
  GLMakeCurrent(GLContextSlot);
  const float read = gRenderingFeel ? gRenderingFeel->AGP_param_read : 0.0f;
  const float write = gRenderingFeel ? gRenderingFeel->AGP_param_write : 0.2f;
  const float priority = gRenderingFeel ? gRenderingFeel->AGP_param_priority : 0.5f;
  if (VarAllocate(size_t(kAgpMegabytes) << 20, read, write, priority)) {
    CConsole::print("Successfully allocated %dMB of AGP memory (%f,%f,%f)", kAgpMegabytes,
                    double(read), double(write), double(priority));
  } else {
    CConsole::print("Unable to allocate %dMB of AGP memory, trying to allocate less",
                    kAgpMegabytes);
    CConsole::print(1, "No AGP memory available. Serious performance hit may occur.");
  }
}

void CGame::FreeVideoMemory() {
  CConsole::print("Closing game... (freeing video memory)");
  VarFree();
}

void CGame::ReleaseVideoMemory() {
  gNRAEffects.Free();
  gNRAParticles.Free();
  gEfx3dVisLibrary.Clear();
  FreeVideoMemory();
  ReleaseDirectInput();
  GLSetAmbient(Vector(0, 0, 0, 1));
  CloseInputRecording();
  if (gGameFeel && gGameFeel->fixedFrameStep) gGlobalTimer.SetMode(TIMER_RUNNING);
  gGlobalTimer.ResetTimeMultiplier(gGlobalTimer.GetScaledUniversalTime());
  delete[] MonitorFunction;
  MonitorFunction = nullptr;
}

// A screen that shows a load's progress draws itself alone while the load holds up the frame
// step; any other screen leaves the last frame on show until the load ends.
void CGame::RenderScreenOnly() {
  if (!CurrentScreen || !CurrentScreen->supportsProgress) return;
  if (!GLMakeCurrent(GLContextSlot) || !GLGetCurrentContext()) return;
  GLBeginFrame();
  CurrentScreen->Render();
  GLSwapBuffers();
}

namespace {

// A name from data or a script that must stay inside the folder it is joined to: relative, no
// ".." step, no drive.
}  // namespace

std::string ScreenshotsFolder() {
  const char* folder = gMainFeel ? gMainFeel->Screenshots_directory : "";
  std::string real;
  if (folder[0] && folder[1] == ':' && !HasParentStep(folder)) {
    real = Sys_ResolvePath(folder);  // a drive maps into the user folder
  } else if (IsNameKeptInsideFolder(folder)) {
    real = Sys_ResolvePath(Sys_GetUserFolder() + folder);
  }
  if (real.empty()) real = Sys_GetUserFolder() + "screenshots";
  MakePathFolders((real + "/").c_str());
  return real;
}

void CGame::MakeScreenShot(bool frame) {
  if (SaveRequested && !frame) {
    const std::string path = gCurrentSaveFolder + "/saveScreen.tga";
    SaveScreenshotCall(nullptr, path.c_str(), 128, 96);
  }
  if (!frame) return;
  if (ScreenshotsPending != 0) {
    ScreenshotsPending--;
    SaveScreenshotCall(ScreenshotsFolder().c_str(), nullptr, 0, 0);
  }
  if (gGameFeel && gGameFeel->writeFrameImages)
    SaveScreenshotCall(ScreenshotsFolder().c_str(), nullptr, 0, 0);
}

void CGame::RenderToBackBufferAndMakeScreenshot(const char* name, int width, int height) {
  // The name comes from a script and a file beside it is deleted: it stays in the screenshots
  // folder.
  if (name && !IsNameKeptInsideFolder(name)) {
    CConsole::print(1, "RenderToBackBufferAndMakeScreenshot: \"%s\" is not a name inside the "
                       "screenshots folder; nothing is written",
                    name);
    return;
  }
  if (width <= 0 || height <= 0) {
    width = displayWidth;
    height = displayHeight;
  }
  CurrentFrame++;
  GLMakeCurrent(GLContextSlot);
  // Drawn as the frame step draws, from a begun frame: what the back buffer held must not show.
  BeginDrawing();
  Render();
  if (!name) {
    SaveScreenshotCall(ScreenshotsFolder().c_str(), nullptr, width, height);
    return;
  }
  // Always a picture of the screenshots folder with the picture's own extension, whatever the
  // name: "keybinds.bin" must not overwrite the key bindings.
  const size_t length = std::strlen(name);
  const bool hasExtension = length > 4 && EqualsNoCase(name + length - 4, ".tga");
  const std::string path =
      Sys_ResolvePath(ScreenshotsFolder() + "/" + name + (hasExtension ? "" : ".tga"));
  Sys_RemoveFile(path.substr(0, path.size() - 4) + ".texture");
  MakePathFolders(path.c_str());
  SaveScreenshotCall(nullptr, path.c_str(), width, height);
}

void CGame::ApplyVideoSettings(int flags) {
  if ((flags & 4) && gTextureManager) gTextureManager->ReloadAllTextures();
  if ((flags & 8) && gObjectManager) gObjectManager->LoadLightmapPaks();
  if ((flags & 1) && gObjectManager && gObjectManager->ModeWord != 1) {
    if (gTemplateManager) gTemplateManager->UpdateAllTemplates();
    VarBeginFrame();
    CSceneIterator objects(GS_ALLNODES);
    while (CBaseObject* object = objects.Next()) object->RebuildGeometry();
    if (CTerrain* terrain = gObjectManager->Terrain) {
      for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++)
          if (CTerrainBlock* block = terrain->GetBlock(i, j)) block->OptimizeAndSetupShaders();
    }
    if (gGameDebugFeel && gGameDebugFeel->Report_mesh_memory_stats)
      CConsole::print(3, "AGP data size: %d\n", int(VarGetUsed()));
    VarEndFrame();
  }
  if (!gGameFeel) return;
  const bool want32 = gGameFeel->Is16bitOr32bit != 0;
  if (displayWidth != int(gGameFeel->ScreenWidth) || displayHeight != int(gGameFeel->ScreenHeight) ||
      Is32Bit != want32) {
    VideoRestartRequested = true;
    RequestedWidth = int(gGameFeel->ScreenWidth);
    RequestedHeight = int(gGameFeel->ScreenHeight);
    Requested32Bit = want32;
  }
}
