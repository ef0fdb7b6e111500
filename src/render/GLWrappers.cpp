// The wrappers that forward one GL call each.
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderState.h"

void GLViewport(int x, int y, int width, int height) { gGL.Viewport(x, y, width, height); }
void GLLoadName(GLuint name) { gGL.LoadName(name); }

void GLPointSize(float size) {
  if (size == 1.0f) {
    gGL.Disable(GL_POINT_SMOOTH);
  } else {
    gGL.Enable(GL_POINT_SMOOTH);
  }
  gGL.PointSize(size);
}

void GLBegin(GLenum mode) { gGL.Begin(mode); }
void GLEnd() { gGL.End(); }

void GLBeginDisplayList(GLuint& list) {
  if (gGL.IsList(list)) gGL.DeleteLists(list, 1);
  list = gGL.GenLists(1);
  gGL.NewList(list, GL_COMPILE);
}

void GLEndList() { gGL.EndList(); }

void GLDeleteDisplayList(GLuint list) {
  if (gGL.IsList(list)) gGL.DeleteLists(list, 1);
}

void GLCallList(GLuint list) { gGL.CallList(list); }
void GLEnable(GLenum capability) { gGL.Enable(capability); }
void GLDisable(GLenum capability) { gGL.Disable(capability); }
void GLEnableClientState(GLenum array) { gGL.EnableClientState(array); }
void GLDisableClientState(GLenum array) { gGL.DisableClientState(array); }
void GLTranslateV(const float* v) { GLTranslate(v[0], v[1], v[2]); }
void GLRotateV(const float* v) { GLRotateXYZ(v[0], v[1], v[2]); }
void GLTexCoord2(float u, float v) { gGL.TexCoord2f(u, v); }
void GLTexCoord2V(const float* uv) { gGL.TexCoord2fv(uv); }
void GLVertex2(float x, float y) { gGL.Vertex2f(x, y); }
void GLVertex3(float x, float y, float z) { gGL.Vertex3f(x, y, z); }
void GLVertex4(float x, float y, float z, float w) { gGL.Vertex4f(x, y, z, w); }
void GLVertex3V(const float* v) { gGL.Vertex3fv(v); }
void GLNormal3V(const float* n) { gGL.Normal3fv(n); }
void GLColor3(float r, float g, float b) { gGL.Color3f(r, g, b); }
void GLColor4(float r, float g, float b, float a) { gGL.Color4f(r, g, b, a); }
void GLColor3V(const float* rgb) { gGL.Color3fv(rgb); }
void GLColor4V(const float* rgba) { gGL.Color4fv(rgba); }
void GLClearColor(float r, float g, float b, float a) { gGL.ClearColor(r, g, b, a); }
void GLClearColorV(const float* c) { gGL.ClearColor(c[0], c[1], c[2], c[3]); }
void GLClear(GLbitfield mask) { gGL.Clear(mask); }

void GLDrawElements(GLenum mode, int count, GLenum type, const void* indices) {
  gGL.DrawElements(mode, count, type, indices);
}

void GLDrawArrays(GLenum mode, int first, int count) { gGL.DrawArrays(mode, first, count); }
void GLVertexPointer3(int stride, const void* p) { gGL.VertexPointer(3, GL_FLOAT, stride, p); }
void GLVertexPointer2(const void* p, int stride) { gGL.VertexPointer(2, GL_FLOAT, stride, p); }
void GLNormalPointer(const void* p, int stride) { gGL.NormalPointer(GL_FLOAT, stride, p); }

void GLTexCoordPointer2(const void* p, int stride) {
  gGL.TexCoordPointer(2, GL_FLOAT, stride, p);
}

void GLColorPointerRGB(const void* p, int stride) {
  gGL.ColorPointer(3, GL_UNSIGNED_BYTE, stride, p);
}

void GLColorPointerRGBA(const void* p, int stride) {
  gGL.ColorPointer(4, GL_UNSIGNED_BYTE, stride, p);
}

void GLBlendFunc(GLenum source, GLenum destination) { gGL.BlendFunc(source, destination); }
void GLColorMask(bool r, bool g, bool b, bool a) { gGL.ColorMask(r, g, b, a); }
void GLPushAttrib(GLbitfield mask) { gGL.PushAttrib(mask); }
void GLPopAttrib() { gGL.PopAttrib(); }
void GLDepthMask(bool write) { gGL.DepthMask(write); }

void GLDepthTest(bool on) {
  if (on) {
    gGL.Enable(GL_DEPTH_TEST);
  } else {
    gGL.Disable(GL_DEPTH_TEST);
  }
}

void GLDepthFunc(GLenum function) { gGL.DepthFunc(function); }
void GLCullFace(bool back) { gGL.CullFace(back ? GL_BACK : GL_FRONT); }
void GLPolygonMode(GLenum mode) { gGL.PolygonMode(GL_FRONT_AND_BACK, mode); }

void GLStencilFunc(GLenum function, int reference, GLuint mask) {
  gGL.StencilFunc(function, reference, mask);
}

void GLStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
  gGL.StencilOp(fail, depthFail, pass);
}

void GLStencilMask(GLuint mask) { gGL.StencilMask(mask); }
void GLAlphaFunc(GLenum function, float reference) { gGL.AlphaFunc(function, reference); }
void GLSetFogColor(const float* rgba) { gGL.Fogfv(GL_FOG_COLOR, rgba); }

void GLSecondaryColor3(float r, float g, float b) {
  if (gGLEntryPoints.secondaryColor3fEXT) gGLEntryPoints.secondaryColor3fEXT(r, g, b);
}

void GLSecondaryColor3V(const float* rgb) {
  if (gGLEntryPoints.secondaryColor3fvEXT) gGLEntryPoints.secondaryColor3fvEXT(rgb);
}

void GLClearDepth() { gGL.Clear(GL_DEPTH_BUFFER_BIT); }

void GLVertexPointer3P(const void* p, int stride) { GLVertexPointer3(stride, p); }

void GLColorPointerRGBF(const void* p, int stride) { gGL.ColorPointer(3, GL_FLOAT, stride, p); }

void GLColorPointerRGBAF(const void* p, int stride) { gGL.ColorPointer(4, GL_FLOAT, stride, p); }

GLenum GLGetError() { return gGL.GetError(); }

void GLSetScissor(bool on, int x, int y, int width, int height) {
  if (!on) {
    gGL.Disable(GL_SCISSOR_TEST);
    return;
  }
  gGL.Enable(GL_SCISSOR_TEST);
  gGL.Scissor(x, y, width, height);
}

void GLBeginStencilOnly() {
  gGL.Enable(GL_STENCIL_TEST);
  gGL.DrawBuffer(GL_NONE);
  gGL.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void GLEndStencilOnly() {
  gGL.DrawBuffer(GL_BACK);
  gGL.Disable(GL_STENCIL_TEST);
}

int32_t GLReadStencil(int x, int y) {
  GLuint value = 0;
  gGL.ReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_INT, &value);
  return int32_t(value);
}

sBoundTextureInfo GLGetBoundTextureInfo() {
  sBoundTextureInfo info;
  GLint texture = 0;
  gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  if (texture == 0) return info;
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &info.width);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &info.height);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &info.internalFormat);
  const GLuint name = GLuint(texture);
  GLboolean resident = GL_FALSE;
  info.resident = gGL.AreTexturesResident(1, &name, &resident) == GL_TRUE || resident == GL_TRUE;
  return info;
}
