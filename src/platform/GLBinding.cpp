// The window-system side of OpenGL: contexts on SDL windows, buffer swaps, entry points.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/SdlPlatform.h"

namespace {

std::vector<SysGLContext*> gContexts;  // every context not yet deleted

bool IsContext(HGLRC context) {
  return context && std::find(gContexts.begin(), gContexts.end(), context) != gContexts.end();
}

}  // namespace

HGLRC Sys_GLCreateContext(HDC dc, int colorBits, int alphaBits, int depthBits, int stencilBits,
                          bool shareWithCurrent) {
  SysWindow* window = platform::LiveWindow(dc);
  if (!window) {
    Sys_Log(1, "Cannot create a GL context without a window");
    return nullptr;
  }
  int red = 8, green = 8, blue = 8;
  if (colorBits > 0 && colorBits <= 16) {
    red = 5;
    green = 6;
    blue = 5;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, std::max(alphaBits, 0));
  // 0 means "the default" here, as it does for a pixel format request; GLX would take it
  // literally and give no depth buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits > 0 ? depthBits : 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, std::max(stencilBits, 0));
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const bool sharing = shareWithCurrent && SDL_GL_GetCurrentContext() != nullptr;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, sharing ? 1 : 0);
  SDL_GLContext sdlContext = SDL_GL_CreateContext(window->sdl);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (!sdlContext) {
    Sys_Log(1, "Cannot create the GL context: %s", SDL_GetError());
    return nullptr;
  }
  // SDL has made it current.
  auto* context = new SysGLContext;
  context->sdl = sdlContext;
  context->window = window;
  gContexts.push_back(context);
  return context;
}

bool Sys_GLMakeCurrent(HDC dc, HGLRC context) {
  if (!platform::IsVideoReady()) return context == nullptr;
  if (!context) {
    return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
  }
  if (!IsContext(context) || !context->sdl) return false;
  SysWindow* window = platform::LiveWindow(dc);
  if (!window) window = platform::LiveWindow(context->window);
  if (!window) return false;
  return SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0;
}

bool Sys_GLDeleteContext(HGLRC context) {
  if (!IsContext(context)) return false;
  gContexts.erase(std::find(gContexts.begin(), gContexts.end(), context));
  if (context->sdl) SDL_GL_DeleteContext(context->sdl);  // releases it first when current
  delete context;
  return true;
}

bool Sys_GLSwapBuffers(HDC dc) {
  SysWindow* window = platform::LiveWindow(dc);
  if (!window) return false;
  SDL_GL_SwapWindow(window->sdl);
  return true;
}

void* Sys_GLGetProcAddress(const char* name) {
  if (!name || !platform::IsVideoReady()) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

void platform::ReleaseWindowContexts(SysWindow* window) {
  for (SysGLContext* context : gContexts) {
    if (context->window != window) continue;
    if (context->sdl) {
      // The procedure should have deleted it in WM_DESTROY; the handle stays valid for a late
      // Sys_GLDeleteContext, but the GL side cannot outlive its window.
      Sys_Log(2, "A GL context was still alive when its window was destroyed");
      SDL_GL_DeleteContext(context->sdl);
      context->sdl = nullptr;
    }
    context->window = nullptr;
  }
  if (SDL_GL_GetCurrentWindow() == window->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
}
