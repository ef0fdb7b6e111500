// The wrappers that forward one GL call each.
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderState.h"

void GLViewport(int x, int y, int width, int height) { gGL.Viewport(x, y, width, height); }
void GLLoadName(GLuint name) { gGL.LoadName(name); }

// Size 1 turns point smoothing off and any other size turns it on. The record does not keep
// GL_POINT_SMOOTH, so going straight to the table leaves it correct.
void GLPointSize(float size) {
  if (size == 1.0f) {
    gGL.Disable(GL_POINT_SMOOTH);
  } else {
    gGL.Enable(GL_POINT_SMOOTH);
  }
  gGL.PointSize(size);
}

// Call no state wrapper before the matching GLEnd: the GL refuses state changes there, but the
// record would take the new value as set.
void GLBegin(GLenum mode) { gGL.Begin(mode); }
void GLEnd() { gGL.End(); }

void GLBeginDisplayList(GLuint& list) {
  // A list already held under this name is freed first, and the caller's variable then receives a
  // new name. A name of 0 is not a list, so a fresh variable should start at 0.
  if (gGL.IsList(list)) gGL.DeleteLists(list, 1);
  list = gGL.GenLists(1);
  gGL.NewList(list, GL_COMPILE);
  // What the wrappers send now goes into the list, not into the GL's state.
  GLCurrentStateRecord().Forget();
}

// The record now describes calls that were compiled and not executed. Keeping it would skip calls
// the GL still needs.
void GLEndList() {
  gGL.EndList();
  GLCurrentStateRecord().Forget();
}

void GLDeleteDisplayList(GLuint list) {
  if (gGL.IsList(list)) gGL.DeleteLists(list, 1);
}

void GLCallList(GLuint list) {
  gGL.CallList(list);
  GLCurrentStateRecord().Forget();  // the list may have changed any state
}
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
// glClear obeys the write masks and the scissor box, so a buffer whose writes are off is not
// cleared.
void GLClear(GLbitfield mask) { gGL.Clear(mask); }

void GLDrawElements(GLenum mode, int count, GLenum type, const void* indices) {
  gGL.DrawElements(mode, count, type, indices);
}

void GLDrawArrays(GLenum mode, int first, int count) { gGL.DrawArrays(mode, first, count); }

// Saving changes no current value, so the record stays valid; GLPopAttrib is where it is
// forgotten.
void GLPushAttrib(GLbitfield mask) { gGL.PushAttrib(mask); }

void GLPolygonMode(GLenum mode) { gGL.PolygonMode(GL_FRONT_AND_BACK, mode); }

// Does nothing when the extension's entry point is null.
void GLSecondaryColor3(float r, float g, float b) {
  if (gGLEntryPoints.secondaryColor3fEXT) gGLEntryPoints.secondaryColor3fEXT(r, g, b);
}

void GLSecondaryColor3V(const float* rgb) {
  if (gGLEntryPoints.secondaryColor3fvEXT) gGLEntryPoints.secondaryColor3fvEXT(rgb);
}

void GLClearDepth() { gGL.Clear(GL_DEPTH_BUFFER_BIT); }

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
  // Without a draw buffer no colour is written, while stencil and depth writes still take place.
  gGL.DrawBuffer(GL_NONE);
  gGL.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

void GLEndStencilOnly() {
  gGL.DrawBuffer(GL_BACK);
  gGL.Disable(GL_STENCIL_TEST);
}

int32_t GLReadStencil(int x, int y) {
  // Starts at 0 so that a read the GL refuses returns 0 and not an undefined value.
  GLuint value = 0;
  gGL.ReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_INT, &value);
  return int32_t(value);
}

sBoundTextureInfo GLGetBoundTextureInfo() {
  sBoundTextureInfo info;
  GLint texture = 0;
  // Asks the GL for the active unit's binding and not the record, which may not know it. With
  // texture 0 bound, the info is returned as constructed.
  gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  if (texture == 0) return info;
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &info.width);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &info.height);
  gGL.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &info.internalFormat);
  const GLuint name = GLuint(texture);
  GLboolean resident = GL_FALSE;
  // When all textures asked about are resident, glAreTexturesResident returns true and leaves the
  // array untouched, so the flag alone would still read false.
  info.resident = gGL.AreTexturesResident(1, &name, &resident) == GL_TRUE || resident == GL_TRUE;
  return info;
}
