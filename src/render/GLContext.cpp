#include "render/GLContext.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "render/DynamicLight.h"
#include "render/GLTable.h"
#include "render/Gizmos.h"
#include "render/RenderState.h"

sGLContext gGLContexts[MAX_GL_CONTEXTS];
int gGLCurrentSlot = SLOT_NOT_YET_CURRENT;
sRendererCaps gRendererCaps;
sGLExtensions gGLExtensions;
sGLEntryPoints gGLEntryPoints;
bool gGLLimitsRead = false;

namespace {

// Both information texts share this buffer; each call overwrites it.
char gInfoText[INFO_TEXT_BUFFER_SIZE];

// The boxes of context creation: system-modal warnings captioned "Error".
const UINT kCreationBoxStyle = MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL;

// The combine3 extension was published first under the experimental ATIX prefix and later as
// GL_ATI_texture_env_combine3, with the same three operations and the same enumerant values
// (0x8744 modulate-add, 0x8745 modulate-signed-add, 0x8746 modulate-subtract). Current drivers
// list only the ATI name, so both names give combiner bit 2.
const GLenum kModulateAddATIX = 0x8744;
const GLenum kModulateSignedAddATIX = 0x8745;
const GLenum kModulateSubtractATIX = 0x8746;
static_assert(kModulateAddATIX == GL_MODULATE_ADD_ATI &&
                  kModulateSignedAddATIX == GL_MODULATE_SIGNED_ADD_ATI &&
                  kModulateSubtractATIX == GL_MODULATE_SUBTRACT_ATI,
              "the ATI and ATIX combine3 operations must be interchangeable");

const char* GLText(GLenum name) {
  const GLubyte* text = gGL.GetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_GL_CONTEXTS; }

// Fetches one entry point; logs and reports false when the binding has none.
template <typename Pointer>
bool FetchEntryPoint(Pointer& pointer, const char* name) {
  pointer = reinterpret_cast<Pointer>(Sys_GLGetProcAddress(name));
  if (!pointer) {
    Sys_Log(1, "OpenGL: the driver lists the extension of %s but gives no entry point for it",
            name);
    return false;
  }
  return true;
}

// Fetches every entry point of one extension. When any is missing the extension counts as absent
// and none of its pointers is kept.
template <typename... Entries>
void FetchExtension(bool& present, Entries... entries) {
  if (!present) return;
  // Every entry is fetched, so every missing name is reported.
  bool complete = true;
  ((complete = FetchEntryPoint(*entries.first, entries.second) && complete), ...);
  if (complete) return;
  present = false;
  ((*entries.first = nullptr), ...);
}

template <typename Pointer>
std::pair<Pointer*, const char*> Entry(Pointer& pointer, const char* name) {
  return {&pointer, name};
}

// The entry points are fetched only for extensions in the extension string: the binding hands
// out an address even for names the driver does not have, so the string decides.
void FetchEntryPoints() {
  sGLExtensions& ext = gGLExtensions;
  sGLEntryPoints& ep = gGLEntryPoints;
  ep = sGLEntryPoints{};

  FetchExtension(ext.multitexture, Entry(ep.activeTextureARB, "glActiveTextureARB"),
                 Entry(ep.multiTexCoord2fARB, "glMultiTexCoord2fARB"),
                 Entry(ep.clientActiveTextureARB, "glClientActiveTextureARB"),
                 Entry(ep.multiTexCoord2fvARB, "glMultiTexCoord2fvARB"));
  FetchExtension(ext.compiledVertexArray, Entry(ep.lockArraysEXT, "glLockArraysEXT"),
                 Entry(ep.unlockArraysEXT, "glUnlockArraysEXT"));
  FetchExtension(ext.secondaryColor, Entry(ep.secondaryColor3fEXT, "glSecondaryColor3fEXT"),
                 Entry(ep.secondaryColor3fvEXT, "glSecondaryColor3fvEXT"),
                 Entry(ep.secondaryColorPointerEXT, "glSecondaryColorPointerEXT"));
  FetchExtension(ext.textureCompression,
                 Entry(ep.compressedTexImage2DARB, "glCompressedTexImage2DARB"),
                 Entry(ep.compressedTexSubImage2DARB, "glCompressedTexSubImage2DARB"),
                 Entry(ep.getCompressedTexImageARB, "glGetCompressedTexImageARB"));
  if (!ext.textureCompression) {
    // Without the upload functions the compressed formats cannot be used either.
    ext.textureCompressionS3TC = false;
    gRendererCaps.hasS3TC = 0;
  }
}

void ReadLightLimit() {
  GLint lights = 0;
  gGL.GetIntegerv(GL_MAX_LIGHTS, &lights);
  gRendererCaps.maxLights = lights > 0 ? lights : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers

bool GLExtensionInList(const char* extensions, const char* name) {
  if (!extensions || !name || !*name || std::strchr(name, ' ')) return false;
  const size_t length = std::strlen(name);
  const char* search = extensions;
  while (const char* hit = std::strstr(search, name)) {
    const bool startsWord = hit == extensions || hit[-1] == ' ';
    const bool endsWord = hit[length] == ' ' || hit[length] == '\0';
    if (startsWord && endsWord) return true;
    search = hit + length;
  }
  return false;
}

void GLParseExtensions(const char* extensions, const char* version, sGLExtensions& flags,
                       sRendererCaps& caps) {
  flags = sGLExtensions{};
  caps.hasBGRA = 0;
  caps.hasS3TC = 0;
  caps.combinerBits = 0;

  auto has = [extensions](const char* name) { return GLExtensionInList(extensions, name); };

  flags.version12 = version && std::strncmp(version, "1.2", 3) == 0;
  flags.multitexture = has("GL_ARB_multitexture");
  flags.compiledVertexArray = has("GL_EXT_compiled_vertex_array");
  flags.textureEdgeClamp = has("GL_EXT_texture_edge_clamp");
  flags.textureEnvCombine = has("GL_EXT_texture_env_combine");
  if (flags.textureEnvCombine) caps.combinerBits |= COMBINER_ENV_COMBINE;
  flags.textureEnvCombine3 =
      has("GL_ATIX_texture_env_combine3") || has("GL_ATI_texture_env_combine3");
  if (flags.textureEnvCombine3) caps.combinerBits |= COMBINER_ENV_COMBINE3;
  flags.textureEnvCombine4 = has("GL_NV_texture_env_combine4");
  if (flags.textureEnvCombine4) caps.combinerBits |= COMBINER_ENV_COMBINE4;
  flags.bgra = has("GL_EXT_bgra");
  caps.hasBGRA = flags.bgra ? 1 : 0;
  flags.separateSpecularColor = has("GL_EXT_separate_specular_color");
  flags.secondaryColor = has("GL_EXT_secondary_color");
  flags.textureCompression = has("GL_ARB_texture_compression");
  // S3TC formats are only usable through the generic compressed-texture upload.
  if (flags.textureCompression) {
    flags.textureCompressionS3TC = has("GL_EXT_texture_compression_s3tc");
    caps.hasS3TC = flags.textureCompressionS3TC ? 1 : 0;
  }
  flags.texgenReflection = has("GL_NV_texgen_reflection");
  // texgenEmboss, registerCombiners, vertexArrayRange, fence and vertexArrayObject stay clear
  // (see the header).
}

char* GLFormatRendererInfo(char* buffer, size_t size, const char* version, const char* vendor,
                           const char* renderer, const char* extensions) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = '\0';
  int written = std::snprintf(buffer, size, "Renderer\nOpenGL %s on %s %s\n",
                              version ? version : "", vendor ? vendor : "",
                              renderer ? renderer : "");
  if (written < 0) {
    buffer[0] = '\0';
    return buffer;
  }
  const size_t start = static_cast<size_t>(written);
  if (start >= size - 1) return buffer;  // the header alone fills the buffer

  std::snprintf(buffer + start, size - start, "Extensions: %s\n", extensions ? extensions : "");
  // Every third blank of the extension part becomes a line break: the label and two names on
  // the first line, three names on each further line.
  int blanks = 0;
  for (char* c = buffer + start; *c; ++c) {
    if (*c == ' ' && ++blanks % 3 == 0) *c = '\n';
  }
  return buffer;
}

// ---------------------------------------------------------------------------------------------
// Slots

sGLContext* GLGetCurrentContext() {
  if (!ValidSlot(gGLCurrentSlot) || !gGLContexts[gGLCurrentSlot].inUse) return nullptr;
  return &gGLContexts[gGLCurrentSlot];
}

int GLFindFreeContext() {
  for (int slot = 0; slot < MAX_GL_CONTEXTS; ++slot) {
    if (!gGLContexts[slot].inUse) {
      gGLContexts[slot].inUse = 1;
      return slot;
    }
  }
  return -1;
}

int GLCreateContext(HWND window, HDC deviceContext, int stencilBits, int alphaBits,
                    int colorBits, int depthBits) {
  (void)window;  // the device context carries everything the binding needs

  // The pixel format belongs to the device context: without one there is nothing to choose.
  if (!deviceContext) {
    Sys_Log(1, "GLCreateContext: no device context");
    Sys_MessageBox(nullptr, "ChoosePixelFormat failed!", "Error", kCreationBoxStyle);
    return -1;
  }

  // Look for a free slot before the context exists, so that a full table neither leaks a GL
  // context nor leaves the binding's current context changed behind the slot cache.
  int freeSlot = -1;
  for (int i = MAX_GL_CONTEXTS - 1; i >= 0; --i) {
    if (!gGLContexts[i].inUse) freeSlot = i;
  }
  if (freeSlot < 0) {
    Sys_Log(1, "GLCreateContext: all %d OpenGL context slots are in use", MAX_GL_CONTEXTS);
    return -1;
  }
  // A context of another slot shares slot 0's display lists and textures. The binding joins a
  // context to a share group only as it is made, with the group's context current.
  const bool share = freeSlot != 0 && gGLContexts[0].inUse && gGLContexts[0].glContext;
  if (share) GLMakeCurrent(0);

  // The binding chooses and sets the pixel format together with the context, so the one failure
  // it can report is that of the context creation. There is no warning for a format without
  // hardware acceleration: the binding cannot tell one, and a software renderer is a supported
  // target here, not a sign of a broken installation.
  HGLRC glContext =
      Sys_GLCreateContext(deviceContext, colorBits, alphaBits, depthBits, stencilBits, share);
  // Creating a context may make it current in the binding; the cache no longer knows.
  gGLCurrentSlot = SLOT_NOT_YET_CURRENT;
  if (!glContext) {
    Sys_Log(1, "GLCreateContext: %s", Sys_GetLastErrorText().c_str());
    Sys_MessageBox(nullptr, "wglCreateContext failed!", "Error", kCreationBoxStyle);
    return -1;
  }

  const int slot = GLFindFreeContext();
  sGLContext& context = gGLContexts[slot];
  std::memset(context.frustumPlanes, 0, sizeof(context.frustumPlanes));
  std::memset(context.clipPlanes, 0, sizeof(context.clipPlanes));
  context.deviceContext = deviceContext;
  context.glContext = glContext;
  if (!GLMakeCurrent(slot)) {
    Sys_Log(1, "GLCreateContext: the new context cannot be made current: %s",
            Sys_GetLastErrorText().c_str());
  }

  if (!gGLLimitsRead) {
    ReadLightLimit();
    GLDetectExtensions();
    gGLLimitsRead = true;
  }

  GLSetDefaultState();
  GLBuildDebugLists(deviceContext);
  return gGLCurrentSlot;
}

bool GLMakeCurrent(int slot) {
  if (slot == gGLCurrentSlot) return true;

  if (slot < 0) {
    gGLCurrentSlot = slot;
    return Sys_GLMakeCurrent(nullptr, nullptr);
  }
  // A slot outside the table or without a context cannot be made current; the cache keeps
  // what really is current.
  if (!ValidSlot(slot) || !gGLContexts[slot].inUse || !gGLContexts[slot].glContext) {
    Sys_Log(1, "GLMakeCurrent: slot %d holds no OpenGL context", slot);
    return false;
  }
  gGLCurrentSlot = slot;
  return Sys_GLMakeCurrent(gGLContexts[slot].deviceContext, gGLContexts[slot].glContext);
}

void GLDeleteContext(int& slot) {
  Sys_GLMakeCurrent(nullptr, nullptr);
  gGLCurrentSlot = -1;

  if (ValidSlot(slot) && gGLContexts[slot].inUse) {
    sGLContext& context = gGLContexts[slot];
    if (context.glContext && !Sys_GLDeleteContext(context.glContext)) {
      const std::string error = Sys_GetLastErrorText();
      Sys_MessageBox(nullptr, error.c_str(), "Error", MB_OK | MB_ICONINFORMATION);
    }
    context = sGLContext{};
  }
  slot = -1;
}

// ---------------------------------------------------------------------------------------------
// State and information

void GLSetDefaultState() {
  // The record starts over with the state: it learns what follows as the wrappers send it.
  GLCurrentStateRecord().Forget();
  sDrawLights::ForgetSlots();
  GLEnable(GL_CULL_FACE);
  GLEnable(GL_DEPTH_TEST);
  GLDepthFunc(GL_LEQUAL);
  gGL.PolygonOffset(-1.0f, 0.0f);
  gGL.Disable(GL_DITHER);
  GLAlphaFunc(GL_GREATER, 0.5f);

  if (gGLExtensions.separateSpecularColor) {
    gGL.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
  }

  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  gGL.Materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
  gGL.Materialfv(GL_FRONT, GL_SPECULAR, white);

  const GLfloat position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat direction[3] = {0.0f, 0.0f, 1.0f};
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < gRendererCaps.maxLights; ++i) {
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    GLDisable(light);
    GLLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
    GLLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
    GLLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
    GLLightfv(light, GL_POSITION, position);
    GLLightfv(light, GL_SPOT_DIRECTION, direction);
    GLLightf(light, GL_SPOT_CUTOFF, 180.0f);
    GLLightf(light, GL_SPOT_EXPONENT, 0.0f);
    GLLightfv(light, GL_SPECULAR, black);
    GLLightfv(light, GL_DIFFUSE, white);
    GLLightfv(light, GL_AMBIENT, black);
  }
}

const char* GLGetRendererInfo() {
  return GLFormatRendererInfo(gInfoText, sizeof(gInfoText), GLText(GL_VERSION),
                              GLText(GL_VENDOR), GLText(GL_RENDERER), GLText(GL_EXTENSIONS));
}

const char* GLGetContextInfo() {
  GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
  gGL.GetIntegerv(GL_RED_BITS, &red);
  gGL.GetIntegerv(GL_GREEN_BITS, &green);
  gGL.GetIntegerv(GL_BLUE_BITS, &blue);
  gGL.GetIntegerv(GL_ALPHA_BITS, &alpha);
  gGL.GetIntegerv(GL_DEPTH_BITS, &depth);
  gGL.GetIntegerv(GL_STENCIL_BITS, &stencil);
  std::snprintf(gInfoText, sizeof(gInfoText), "Context\nR%dG%dB%dA%d Depth %d Stencil %d\n",
                red, green, blue, alpha, depth, stencil);
  return gInfoText;
}

void GLDetectExtensions() {
  GLParseExtensions(GLText(GL_EXTENSIONS), GLText(GL_VERSION), gGLExtensions, gRendererCaps);

  gRendererCaps.textureUnits = 0;
  if (gGLExtensions.multitexture) {
    GLint units = 0;
    gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    gRendererCaps.textureUnits = units > 0 ? units : 0;
  }
  if (gGLExtensions.textureCompression) gGL.Hint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);

  FetchEntryPoints();
  if (!gGLExtensions.multitexture) gRendererCaps.textureUnits = 0;
}

bool GLHasExtension(const char* name) {
  return GLExtensionInList(GLText(GL_EXTENSIONS), name);
}

void GLRereadLimits() {
  ReadLightLimit();
  GLDetectExtensions();
  gGLLimitsRead = true;
}

// ---------------------------------------------------------------------------------------------
// Multitexture

void GLMultiTexCoord2V(GLenum unit, const float* st) {
  if (gGLEntryPoints.multiTexCoord2fvARB && st) gGLEntryPoints.multiTexCoord2fvARB(unit, st);
}

bool GLHasMultitexture() { return gGLExtensions.multitexture; }

// ---------------------------------------------------------------------------------------------

void GLNop() {}

void GLShowWarning(const char* text) {
  Sys_MessageBox(nullptr, text ? text : "", "Error", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}
