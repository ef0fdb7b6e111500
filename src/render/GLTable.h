// The GL entry points the renderer calls, in one table.
//
// Every GL call of the renderer goes through gGL, so a test can put a recording function in
// front of an entry on a real context, and a benchmark can weigh the wrappers against the bare
// calls. The table starts filled with the GL's own functions.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

// X(name) for each entry gl<name>.
#define DUNVARROW_GL_ENTRIES(X)                                                                    \
  X(AlphaFunc) X(AreTexturesResident) X(Begin) X(BindTexture) X(BlendFunc) X(CallList) X(Clear)    \
  X(ClearColor) X(ClipPlane) X(Color3f) X(Color3fv) X(Color4f) X(Color4fv) X(ColorMask)            \
  X(ColorPointer) X(CullFace) X(DeleteLists) X(DeleteTextures) X(DepthFunc) X(DepthMask)           \
  X(Disable) X(DisableClientState) X(DrawArrays) X(DrawBuffer) X(DrawElements) X(Enable)           \
  X(EnableClientState) X(End) X(EndList) X(Finish) X(Fogf) X(Fogfv) X(Fogi) X(FrontFace)           \
  X(GenLists) X(GenTextures) X(GetDoublev) X(GetError) X(GetFloatv) X(GetIntegerv) X(GetString)    \
  X(GetTexLevelParameteriv) X(Hint) X(IsList) X(IsTexture) X(LightModelfv) X(LineWidth)            \
  X(LightModeli) X(Lightf) X(Lightfv) X(LoadIdentity) X(LoadMatrixf) X(LoadName) X(Materialf)      \
  X(Materialfv) X(MatrixMode) X(MultMatrixf) X(NewList) X(Normal3fv) X(NormalPointer) X(Ortho)     \
  X(PixelStorei) X(PixelTransferf) X(PointSize) X(PolygonMode) X(PolygonOffset) X(PopAttrib)       \
  X(PopMatrix) X(PushAttrib) X(PushMatrix) X(ReadBuffer) X(ReadPixels) X(Rotatef) X(Scalef)        \
  X(Scissor)                                                                                       \
  X(StencilFunc) X(StencilMask) X(StencilOp) X(TexCoord2f) X(TexCoord2fv) X(TexCoordPointer)       \
  X(TexEnvfv) X(TexEnvi) X(TexEnviv) X(TexGeni) X(TexImage2D) X(TexParameteri) X(Translatef)       \
  X(Vertex2f) X(Vertex3f) X(Vertex3fv) X(Vertex4f) X(VertexPointer) X(Viewport) X(ColorMaterial)    \
  X(TexGenfv)

struct sGLTable {
#define DUNVARROW_GL_MEMBER(name) decltype(&::gl##name) name;
  DUNVARROW_GL_ENTRIES(DUNVARROW_GL_MEMBER)
#undef DUNVARROW_GL_MEMBER
  decltype(&::gluOrtho2D) Ortho2D;
  decltype(&::gluBuild2DMipmaps) Build2DMipmaps;
};

extern sGLTable gGL;

// The table as it starts, with the GL's own functions (for putting entries back).
const sGLTable& GLDirectTable();
