// OpenGL rendering contexts, extension detection and the renderer's information texts.
//
// The program keeps up to eight GL contexts in a fixed slot table. The main window's procedure
// creates its context on WM_CREATE and deletes it on WM_DESTROY; everything else makes a slot
// current and reads the capability record that the first context fills. Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"
#include "render/GLStateRecord.h"

// ---------------------------------------------------------------------------------------------
// Context slots

enum : int {
  MAX_GL_CONTEXTS = 8,
  FRUSTUM_PLANE_COUNT = 6,  // 0 near, 1 far, 2 left, 3 right, 4 bottom, 5 top
  USER_CLIP_PLANE_COUNT = 6,
};

// One user clip plane (a, b, c, d): "defined" keeps it for the culling code, "enabled" means it
// is switched on in the GL as GL_CLIP_PLANE0 + index.
struct sGLClipPlane {
  float plane[4];
  uint8_t defined;
  uint8_t enabled;
};

struct sGLContext {
  HDC deviceContext;
  HGLRC glContext;
  int32_t inUse;  // non-zero while the slot is taken
  float frustumPlanes[FRUSTUM_PLANE_COUNT][4];  // (a, b, c, d) in eye space, set by the projection
  sGLClipPlane clipPlanes[USER_CLIP_PLANE_COUNT];
  sGLStateRecord state;  // what the wrappers last set in this context
};

extern sGLContext gGLContexts[MAX_GL_CONTEXTS];

// The slot last made current (negative: none). It starts at a value that matches neither a slot
// nor the "no context" request -1, so the first make-current of either kind reaches the binding.
enum : int { SLOT_NOT_YET_CURRENT = -2 };
extern int gGLCurrentSlot;

// The current slot's record, or null when no valid slot is current.
sGLContext* GLGetCurrentContext();

// ---------------------------------------------------------------------------------------------
// Capabilities and extensions, filled once per run by the first context

enum : int32_t {
  COMBINER_ENV_COMBINE = 1,   // GL_EXT_texture_env_combine
  COMBINER_ENV_COMBINE3 = 2,  // GL_ATIX_texture_env_combine3 (or GL_ATI_texture_env_combine3)
  COMBINER_ENV_COMBINE4 = 4,  // GL_NV_texture_env_combine4
};

struct sRendererCaps {
  int32_t maxLights;     // GL_MAX_LIGHTS
  uint8_t hasBGRA;       // GL_EXT_bgra
  uint8_t hasS3TC;       // GL_EXT_texture_compression_s3tc beside GL_ARB_texture_compression
  int32_t combinerBits;  // COMBINER_ bits
  int32_t textureUnits;  // GL_MAX_TEXTURE_UNITS_ARB; 0 without GL_ARB_multitexture
};

extern sRendererCaps gRendererCaps;

struct sGLExtensions {
  bool version12;  // GL_VERSION begins with "1.2"; kept for the information of whoever reads it
  bool multitexture;
  bool compiledVertexArray;
  bool textureEdgeClamp;
  bool textureEnvCombine;
  bool textureEnvCombine3;  // the ATIX extension, or its ATI successor with the same enumerants
  bool textureEnvCombine4;
  bool bgra;
  bool separateSpecularColor;
  bool secondaryColor;
  bool textureCompression;
  bool textureCompressionS3TC;
  bool texgenReflection;
  // Never set in this port: these need hardware paths (AGP memory allocation, register
  // combiners, fences, object buffers, emboss texgen) that the renderer does not carry, so the
  // drawing code takes its paths for their absence even where a driver lists them.
  bool texgenEmboss;
  bool registerCombiners;
  bool vertexArrayRange;
  bool fence;
  bool vertexArrayObject;
};

extern sGLExtensions gGLExtensions;

// Entry points of the extensions found; null when the extension is absent.
struct sGLEntryPoints {
  PFNGLACTIVETEXTUREARBPROC activeTextureARB;
  PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2fARB;
  PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTextureARB;
  PFNGLMULTITEXCOORD2FVARBPROC multiTexCoord2fvARB;
  PFNGLLOCKARRAYSEXTPROC lockArraysEXT;
  PFNGLUNLOCKARRAYSEXTPROC unlockArraysEXT;
  PFNGLSECONDARYCOLOR3FEXTPROC secondaryColor3fEXT;
  PFNGLSECONDARYCOLOR3FVEXTPROC secondaryColor3fvEXT;
  PFNGLSECONDARYCOLORPOINTEREXTPROC secondaryColorPointerEXT;
  PFNGLCOMPRESSEDTEXIMAGE2DARBPROC compressedTexImage2DARB;
  PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC compressedTexSubImage2DARB;
  PFNGLGETCOMPRESSEDTEXIMAGEARBPROC getCompressedTexImageARB;
};

extern sGLEntryPoints gGLEntryPoints;

// Set when the first context has read the light limit and detected the extensions.
extern bool gGLLimitsRead;

// ---------------------------------------------------------------------------------------------
// Context operations

// Creates a GL context for the window's device context in a free slot, makes it current, reads
// the limits once per run and applies the default state. 0 bits take the defaults. Returns the
// slot, or -1 after a message box (or an error line when every slot is taken).
int GLCreateContext(HWND window, HDC deviceContext, int stencilBits, int alphaBits,
                    int colorBits, int depthBits);

// The first free slot, now marked in use; -1 when all are taken.
int GLFindFreeContext();

// Makes the slot's context current; a negative slot makes no context current. The slot already
// current succeeds without a call. The slot is remembered whether or not the call succeeded.
bool GLMakeCurrent(int slot);

// Makes no context current, deletes the slot's context and sets the index to -1.
void GLDeleteContext(int& slot);

void GLSetDefaultState();

// The two information texts, in one shared buffer that each call overwrites.
const char* GLGetRendererInfo();
const char* GLGetContextInfo();

void GLDetectExtensions();
bool GLHasExtension(const char* name);
void GLRereadLimits();

// Multitexture; calls made without GL_ARB_multitexture do nothing.
void GLActiveTexture(GLenum unit);
void GLClientActiveTexture(GLenum unit);
void GLMultiTexCoord2V(GLenum unit, const float* st);
bool GLHasMultitexture();

void GLNop();
void GLShowWarning(const char* text);

// ---------------------------------------------------------------------------------------------
// The parts that need no GL, over given strings

enum : size_t { INFO_TEXT_BUFFER_SIZE = 4096 };

// True when the name is a whole word of the blank-separated list. Empty names and names with a
// blank are never present; a null list holds nothing.
bool GLExtensionInList(const char* extensions, const char* name);

// Sets the extension flags and the capability bits that follow from the extension and version
// strings (the texture-unit count and the light limit need the GL and are left alone).
void GLParseExtensions(const char* extensions, const char* version, sGLExtensions& flags,
                       sRendererCaps& caps);

// Writes the renderer text into the buffer, cut (and terminated) at its end; returns the buffer.
char* GLFormatRendererInfo(char* buffer, size_t size, const char* version, const char* vendor,
                           const char* renderer, const char* extensions);
