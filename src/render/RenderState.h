// The GL state wrappers: the thin ones that forward one call, the ones that decide something
// (blend presets, fog kinds, stereo eyes, the 2D overlay mode, the vertex-array draw by layout),
// the recorded render state and the GL light slots of one draw. Main thread only.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "world/math/MathTypes.h"

// ---------------------------------------------------------------------------------------------
// Recorded state

// Three floats; the conversions hand them to whatever takes a float array.
struct sVector3 {
  float v[3];
  void Set(float x, float y, float z);
  void Copy(const sVector3& source) { *this = source; }
  operator float*() { return v; }
  operator const float*() const { return v; }
};

// A colour of four floats: red, green, blue and alpha, in the order the GL takes them.
struct sColor {
  float rgba[4];
  void Set(float r, float g, float b, float a);
  operator float*() { return rgba; }
  operator const float*() const { return rgba; }
};

struct sRenderState {
  sColor fogColor;     // set by GLSetFog, put back into the GL by every GLSetBlendMode
  uint8_t in2DMode;    // GLSet2DMode's overlay mode is on
  sColor ambient;      // added to the light-model ambient by GLSetLightModelAmbient
  int32_t lightSlot;   // the next GL light slot of the current draw
  // The object being drawn: its matrix and the light vector it was lit by (world space; w 0 for
  // a direction), for drawing that needs the light in the object's own space.
  Matrix objectMatrix;
  Vector lightVector;
};

extern sRenderState gRenderState;

// ---------------------------------------------------------------------------------------------
// Thin wrappers

void GLViewport(int x, int y, int width, int height);
void GLLoadName(GLuint name);
void GLPointSize(float size);  // point smoothing on unless the size is exactly 1
void GLBegin(GLenum mode);
void GLEnd();
// Deletes the referenced list when it is one, then starts compiling a new one into the reference.
void GLBeginDisplayList(GLuint& list);
void GLEndList();
void GLDeleteDisplayList(GLuint list);
void GLCallList(GLuint list);
void GLEnable(GLenum capability);
void GLDisable(GLenum capability);
void GLEnableClientState(GLenum array);
void GLDisableClientState(GLenum array);
void GLTranslateV(const float* v);  // GLTranslate of the three components
void GLRotateV(const float* v);     // GLRotateXYZ of three angles in degrees
void GLTexCoord2(float u, float v);
void GLTexCoord2V(const float* uv);
void GLVertex2(float x, float y);
void GLVertex3(float x, float y, float z);
void GLVertex4(float x, float y, float z, float w);
void GLVertex3V(const float* v);
void GLNormal3V(const float* n);
void GLColor3(float r, float g, float b);
void GLColor4(float r, float g, float b, float a);
void GLColor3V(const float* rgb);
void GLColor4V(const float* rgba);
void GLClearColor(float r, float g, float b, float a);
void GLClearColorV(const float* rgba);
void GLClear(GLbitfield mask);
void GLDrawElements(GLenum mode, int count, GLenum type, const void* indices);
void GLDrawArrays(GLenum mode, int first, int count);
void GLVertexPointer(int components, int stride, const void* pointer);  // floats
void GLVertexPointer3(int stride, const void* pointer);
void GLVertexPointer2(const void* pointer, int stride);
void GLNormalPointer(const void* pointer, int stride);
void GLTexCoordPointer2(const void* pointer, int stride);
void GLColorPointerRGB(const void* pointer, int stride);
void GLColorPointerRGBA(const void* pointer, int stride);
void GLBlendFunc(GLenum source, GLenum destination);
void GLColorMask(bool r, bool g, bool b, bool a);
void GLPushAttrib(GLbitfield mask);
void GLPopAttrib();
void GLDepthMask(bool write);
void GLDepthTest(bool on);
void GLDepthFunc(GLenum function);
void GLCullFace(bool back);  // GL_BACK when true, GL_FRONT when false
void GLPolygonMode(GLenum mode);  // front and back faces
void GLStencilFunc(GLenum function, int reference, GLuint mask);
void GLStencilOp(GLenum fail, GLenum depthFail, GLenum pass);
void GLStencilMask(GLuint mask);
void GLAlphaFunc(GLenum function, float reference);
void GLSetFogColor(const float* rgba);
// Wrappers nothing in the engine calls yet, kept so the set is whole for the tools and scripts
// that want them. The secondary colour does nothing without its extension.
void GLSecondaryColor3(float r, float g, float b);
void GLSecondaryColor3V(const float* rgb);
void GLClearDepth();  // clears the depth buffer
void GLVertexPointer3P(const void* pointer, int stride);
void GLColorPointerRGBF(const void* pointer, int stride);
void GLColorPointerRGBAF(const void* pointer, int stride);
GLenum GLGetError();

// ---------------------------------------------------------------------------------------------
// Operations that decide

// Kind 0 disables blending; 1..9 enable it with a preset pair of factors; above 9 enable it and
// keep the factors. Every call first puts the recorded fog colour back into the GL.
void GLSetBlendMode(int kind);
// Kind 0 disables fog; 1 linear (start, end), 2 exponential and 3 squared exponential (density,
// 0 unless above 0); any other kind sets colour and enable only.
void GLSetFog(int kind, const float* color, float start, float end, float density);
// The eyes of a red and blue anaglyph picture: 0 both, 1 red (left), 2 blue (right).
void GLSetStereoEye(int eye);
void GLFlipFrontFace();
// The overlay mode: window pixels with the origin at the top left and y downward.
void GLSet2DMode(bool on, int width, int height);
void GLSetOrtho2D(float left, float top, float right, float bottom);
// The saved viewport record is x, y, width, height.
void GLPushViewport(int* saved, int x, int y, int width, int height);
void GLPopViewport(const int* saved);
// Nothing calls these yet either: the scissor rectangle (off when `on` is false); drawing only
// into the stencil buffer (its test on, no colour buffer written, kept values replaced) and back;
// one pixel's stencil value; and level 0 of the bound 2D texture (all 0 without one).
void GLSetScissor(bool on, int x, int y, int width, int height);
void GLBeginStencilOnly();
void GLEndStencilOnly();
int32_t GLReadStencil(int x, int y);
struct sBoundTextureInfo {
  int width = 0;
  int height = 0;
  int internalFormat = 0;
  bool resident = false;
};
sBoundTextureInfo GLGetBoundTextureInfo();

// ---------------------------------------------------------------------------------------------
// Vertex records and the draw by layout (0 position, 1 colour, 2 texture, 3 colour and texture)

struct sColorVertex {
  float x, y, z;
  uint8_t r, g, b, a;
  void Set(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

struct sTexturedVertex {
  float x, y, z;
  float u, v;
  void Set(float x, float y, float z, float u, float v);
};

struct sTexturedColorVertex {
  float x, y, z;
  uint8_t r, g, b, a;
  float u, v;
  void Set(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float u,
           float v);
};

static_assert(sizeof(sColorVertex) == 16 && sizeof(sTexturedVertex) == 20 &&
                  sizeof(sTexturedColorVertex) == 24,
              "the GL reads the vertex records with the strides of their layouts");

// Leaves the vertex-array-range state suspended; the caller resumes it.
void GLDrawVertexArray(GLenum mode, int count, const void* vertices, int layout);

// ---------------------------------------------------------------------------------------------
// Ambient colour and the light slots of one draw: reset, add lights, disable the rest, set the
// light-model ambient and the shininess, draw.

void GLSetAmbient(const Vector& color);
void GLGetAmbient(Vector& color);
void GLResetLights();
// Dropped once the GL's light limit is reached.
void GLAddLight(float constant, float linear, float quadratic, float spotExponent,
                float spotCutoff, const float* diffuse, const float* specular,
                const float* position, const float* spotDirection);
void GLAddSimpleLight(const float* position, const float* diffuse, const float* specular);
void GLAddDefaultLight();
void GLDisableUnusedLights();
void GLSetLightModelAmbient(const float* color);  // plus the stored ambient colour
void GLSetShininess(float shininess);             // clamped to 0..128

// The light lists' in-game lighting: set while a game runs.
extern bool gInGameLighting;
