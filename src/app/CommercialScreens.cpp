/*
 * Shows still splash pictures with a timed fade and plays videos, each call blocking until its
 * picture or video is done. For a picture, the texture is loaded first, its timing is read out of
 * a settings text, the delay is slept, and a loop redraws the picture at a brightness worked out
 * from the time passed. The video call starts playback and keeps the window's messages flowing
 * until the shared videoFinished flag is set.
 */
#include "app/CommercialScreens.h"

#include <cstdio>
#include <cstring>

#include "app/Game.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "properties/UserInterfaceFeel.h"
#include "render/Camera.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "ui/VideoWindow.h"

namespace {

constexpr int kTextureCategory = 9;

// Scans from the first place where the key stands in the text; for screen 2 and name "In" the
// format becomes "P2In = %f". When the key is absent or no number follows, the value keeps the
// default it came with.
void ReadKey(const std::string& params, int screen, const char* name, float* value) {
  char key[32];
  std::snprintf(key, sizeof key, "P%d%s", screen, name);
  const size_t at = params.find(key);
  if (at == std::string::npos) return;
  char format[48];
  std::snprintf(format, sizeof format, "%s = %%f", key);
  float read = 0;
  if (std::sscanf(params.c_str() + at, format, &read) == 1) *value = read;
}

}  // namespace

sSplashTiming ReadSplashTiming(int screen, const std::string& params) {
  sSplashTiming timing;
  ReadKey(params, screen, "Delay", &timing.Delay);
  ReadKey(params, screen, "In", &timing.FadeIn);
  ReadKey(params, screen, "Still", &timing.Still);
  ReadKey(params, screen, "Out", &timing.FadeOut);
  return timing;
}

// With the defaults the total is 2 s: at 0.25 s the result is 0.25 / 0.5 = 0.5, from 0.5 s up to
// 1.5 s it is 1, and at 1.75 s it is (2 - 1.75) / 0.5 = 0.5.
float SplashBrightness(const sSplashTiming& timing, double s) {
  double k;
  if (s < timing.FadeIn)
    k = s / timing.FadeIn;
  else if (s < double(timing.FadeIn) + timing.Still || timing.FadeOut < 0)
    k = 1;
  else
    k = (timing.Total() - s) / timing.FadeOut;
  return float(k < 0 ? 0 : k > 1 ? 1 : k);
}

void ShowCommercialScreen(int screen) {
  if (!gTextureManager) return;
  char name[40];
  std::snprintf(name, sizeof name, "commercial_screen_%d.tga", screen);
  const int slot = gTextureManager->Register(name, kTextureCategory);
  // A game ships the splash pictures it wants, often none: a missing one is no fault to report.
  const int loaded = gTextureManager->Load(slot, 2);
  if (loaded <= 0 || loaded >= int(gTextureManager->Slots.size()) ||
      gTextureManager->Slots[loaded].Width <= 0) {
    if (slot >= 0 && slot < int(gTextureManager->Slots.size())) gTextureManager->Slots[slot].Release();
    return;
  }
  CTextureSlot& picture = gTextureManager->Slots[loaded];
  picture.Bind();
  const int w = picture.Width;
  const int h = picture.Height;

  const sSplashTiming timing =
      ReadSplashTiming(screen, gUserInterfaceFeel ? gUserInterfaceFeel->Commercial_screen_params : "");
  if (timing.Delay > 0) Sys_Sleep(uint32_t(timing.Delay * 1000));

  GLMakeCurrent(gGame.GLContextSlot);
  if (gMainCamera) gMainCamera->SetViewportSize(gGame.displayWidth, gGame.displayHeight);
  GLSet2DMode(true, 1024, 768);
  // Centred at its own size: a width of 512 runs from x 256 to 768.
  const float x0 = float((1024 - w) / 2), y0 = float((768 - h) / 2);
  const float x1 = float((1024 + w) / 2), y1 = float((768 + h) / 2);
  const CGameTime start = gGlobalTimer.GetUniversalTime();
  for (;;) {
    const double s = gGlobalTimer.GetUniversalTime().TimeDifference(start);
    const float k = SplashBrightness(timing, s);
    GLClearColor(0, 0, 0, 1);
    GLClear(GL_COLOR_BUFFER_BIT);
    GLSetBlendMode(0);
    GLEnable(GL_TEXTURE_2D);
    GLColor4(k, k, k, 1);
    GLBegin(GL_QUADS);
    GLTexCoord2(0, 0);
    GLVertex2(x0, y0);
    GLTexCoord2(1, 0);
    GLVertex2(x1, y0);
    GLTexCoord2(1, 1);
    GLVertex2(x1, y1);
    GLTexCoord2(0, 1);
    GLVertex2(x0, y1);
    GLEnd();
    GLDisable(GL_TEXTURE_2D);
    GLSwapBuffers();
    // Tested after the swap, so one frame at or past the end is still drawn; with a fade-out its
    // brightness is 0, which leaves the screen black.
    if (s >= timing.Total()) break;
    Sys_Sleep(10);
  }
  GLSet2DMode(false, 0, 0);
  picture.FreeImage();
  picture.Release();
}

bool PlayCommercialVideo(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "commercial_video_%02d", number);
  const int cursor = Sys_SetCursor(0);
  PlayVideo(name);
  bool quit = false;
  WPARAM quitCode = 0;
  while (!videoFinished.load()) {
    // Wakes when the next frame falls due, so every frame is shown; at most every 100 ms.
    Sys_VideoWait(100);
    MSG message;
    while (Sys_PeekMessage(&message)) {
      // The quit is kept aside with its exit code instead of being dispatched, and the video plays
      // on.
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        continue;
      }
      Sys_TranslateMessage(&message);
      Sys_DispatchMessage(&message);
    }
  }
  Sys_SetCursor(cursor);
  // A quit that came while the video played is the game loop's to act on.
  if (quit) Sys_PostQuitMessage(int(intptr_t(quitCode)));
  return videoFinished.load();
}
