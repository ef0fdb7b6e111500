// What the GL wrappers last set in one context, so that a call that would change nothing is not
// sent: the driver's cost grows with every call it receives, changed state or not.
//
// A value the record does not know is all bits set (a NaN for floats, an impossible enum, name or
// pointer), which equals nothing a caller asks for, so the next call goes out and is recorded.
// Forgetting is therefore always safe; a record that claims a value the GL does not hold is not,
// which is why every call that changes recorded state goes through the wrappers. Main thread only.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct sGLClientPointer {
  GLint size;
  GLenum type;
  GLsizei stride;
  const void* pointer;
};

struct sGLTextureUnitRecord {
  enum : int { ENV_VALUES = 21 };  // mode, two combiners, four sources and operands each, scales
  int8_t texture2D;
  int8_t texGenS;
  int8_t texGenT;
  int8_t texCoordArray;  // of the client unit of the same number
  GLuint boundTexture;
  GLint env[ENV_VALUES];
  float envColor[4];
  sGLClientPointer texCoords;
};

struct sGLStateRecord {
  enum : int {
    UNITS = 8,
    LIGHTS = 8,
    LIGHT_VALUES = 10,  // ambient, diffuse, specular, position, direction, five scalars
    CAPABILITIES = 7 + LIGHTS,
  };

  int8_t capabilities[CAPABILITIES];
  int8_t vertexArray;
  int8_t normalArray;
  int8_t colorArray;
  int32_t activeUnit;  // 0-based; -1 unknown
  int32_t clientUnit;
  sGLTextureUnitRecord units[UNITS];
  sGLClientPointer vertices;
  sGLClientPointer normals;
  sGLClientPointer colors;
  GLenum blendSource;
  GLenum blendDestination;
  int8_t depthMask;
  int8_t colorMask[4];
  GLenum depthFunction;
  GLenum alphaFunction;
  float alphaReference;
  GLenum cullFace;
  GLenum stencilFunction;
  GLint stencilReference;
  GLuint stencilValueMask;
  GLuint stencilWriteMask;
  GLenum stencilOperations[3];
  GLenum matrixMode;
  float fogColor[4];
  float lightModelAmbient[4];
  float shininess;
  float lights[LIGHTS][LIGHT_VALUES][4];

  // Everything unknown.
  void Forget();
  // The positions and spot directions of every light unknown: the GL keeps them in eye space,
  // transformed by the modelview matrix of the call that set them.
  void ForgetLightPlacement();
};

// The record of the current context (one that knows nothing when no context is current).
sGLStateRecord& GLCurrentStateRecord();
void GLForgetLightPlacement();

// Texture-unit state addressed by unit: the unit is selected only when a call has to go out, so
// a unit whose state already matches costs nothing.
void GLUnitTexEnvi(int unit, GLenum name, GLint value);
void GLUnitTexEnvColor(int unit, const float* rgba);
void GLUnitTexture2D(int unit, bool on);
void GLUnitSphereMapOff(int unit);
void GLUnitTexCoordArray(int unit, bool on);
void GLUnitTexCoordPointer(int unit, const void* pointer, int stride);
void GLUnitBindTexture(int unit, GLuint name);
// A deleted texture's units fall back to texture 0.
void GLForgetBoundTexture(GLuint name);

// Light values through the record (the scalar ones with one float).
void GLLightf(GLenum light, GLenum name, float value);
void GLLightfv(GLenum light, GLenum name, const float* values);
