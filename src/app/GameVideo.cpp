// Video memory: the geometry pools and vertex memory a running game draws from.
#include "app/Game.h"

#include <cstdio>

#include "core/Console.h"
#include "properties/GameFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/NRAEffects.h"
#include "render/RenderState.h"
#include "render/VertexMemory.h"
#include "visuals/Efx3dVisLibrary.h"

namespace {

const int kAgpMegabytes = 32;

}  // namespace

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

void CGame::ReleaseVideoMemory() {
  gNRAEffects.Free();
  gNRAParticles.Free();
  gEfx3dVisLibrary.Clear();
  CConsole::print("Closing game... (freeing video memory)");
  VarFree();
  ReleaseDirectInput();
  GLSetAmbient(Vector(0, 0, 0, 1));
  if (UserInputFile) std::fclose(UserInputFile);
  UserInputFile = nullptr;
  if (gGameFeel && gGameFeel->fixedFrameStep) gGlobalTimer.SetMode(TIMER_RUNNING);
  gGlobalTimer.ResetTimeMultiplier(gGlobalTimer.GetScaledUniversalTime());
  delete[] MonitorFunction;
  MonitorFunction = nullptr;
}

// No screen draws itself yet, so a load shows the last frame until it ends.
void CGame::RenderScreenOnly() {}
