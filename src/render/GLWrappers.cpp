// The wrappers that forward one GL call each.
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
