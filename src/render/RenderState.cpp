/*
 * Turns small kind numbers into groups of GL calls and keeps in gRenderState what a later call
 * depends on. GLSetFog records the fog colour that GLSetBlendMode sends again, the overlay flag
 * keeps the matrix pushes and pops paired, and the light slot counts up from GLResetLights through
 * the GLAddLight calls to GLDisableUnusedLights. The overlay and viewport functions expect the
 * modelview matrix mode on entry and leave it selected on return.
 */
#include "render/RenderState.h"

#include <cstring>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLStateRecord.h"
#include "render/GLTable.h"
#include "render/VertexMemory.h"

// All zero at start, so a blend call made before any GLSetFog sends black with alpha 0 as the fog
// colour.
sRenderState gRenderState = {};
bool gInGameLighting = false;

namespace {

struct sBlendPreset {
  GLenum source;
  GLenum destination;
  bool blackFog;  // additive kinds: fogged pixels must add nothing
};

// Indexed by kind. Kind 4 with source 0.8, alpha 0.25 and destination 0.4 gives 0.2 + 0.3 = 0.5;
// kind 7 gives twice source times destination, so a source of 0.5 leaves the picture unchanged.
const sBlendPreset kBlendPresets[10] = {
    {GL_ZERO, GL_ZERO, false},  // kind 0 disables blending
    {GL_ONE, GL_ONE, true},
    {GL_SRC_ALPHA, GL_ONE, true},
    {GL_ZERO, GL_SRC_COLOR, false},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
    {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, false},
    {GL_SRC_ALPHA, GL_ZERO, false},
    {GL_DST_COLOR, GL_SRC_COLOR, false},
    {GL_ONE, GL_SRC_COLOR, false},
    {GL_ONE, GL_SRC_ALPHA, false},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blending, fog, stereo, faces

void GLSetBlendMode(int kind) {
  // Comes before the kind 0 return, so that switching blending off also ends the black fog of
  // kinds 1 and 2.
  GLSetFogColor(gRenderState.fogColor);
  if (kind == 0) {
    GLDisable(GL_BLEND);
    return;
  }
  GLEnable(GL_BLEND);
  if (kind < 0 || kind > 9) return;
  const sBlendPreset& preset = kBlendPresets[kind];
  GLBlendFunc(preset.source, preset.destination);
  if (preset.blackFog) {
    // Not recorded: the next preset brings the scene's fog colour back.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GLSetFogColor(black);
  }
}

void GLSetFog(int kind, const float* color, float start, float end, float density) {
  // Returns before the colour is read, so the recorded one survives while fog is off; for other
  // kinds the pointer must give four floats.
  if (kind == 0) {
    GLDisable(GL_FOG);
    return;
  }
  std::memcpy(gRenderState.fogColor.rgba, color, sizeof gRenderState.fogColor.rgba);
  GLEnable(GL_FOG);
  GLSetFogColor(gRenderState.fogColor);
  switch (kind) {
    case 1:
      gGL.Fogi(GL_FOG_MODE, GL_LINEAR);
      gGL.Fogf(GL_FOG_START, start);
      gGL.Fogf(GL_FOG_END, end);
      break;
    case 2:
    case 3:
      gGL.Fogi(GL_FOG_MODE, kind == 2 ? GL_EXP : GL_EXP2);
      // The GL rejects a negative density; the comparison also turns a NaN into 0.
      gGL.Fogf(GL_FOG_DENSITY, density > 0.0f ? density : 0.0f);
      break;
    default:
      break;
  }
}

void GLSetStereoEye(int eye) {
  switch (eye) {
    case 0:
      GLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      break;
    case 1:
    case 2:
      // Each eye writes one channel, so the second leaves the first one's picture standing. Depth
      // is cleared between them, or the second eye would be tested against the first eye's depths;
      // the clear obeys the depth mask, so depth writes must be on.
      GLColorMask(eye == 1, GL_FALSE, eye == 2, GL_FALSE);
      gGL.Clear(GL_DEPTH_BUFFER_BIT);
      GLTranslate(eye == 1 ? 1.0f : -1.0f, 0.0f, 0.0f);
      break;
    default:
      break;
  }
}

void GLFlipFrontFace() {
  // The starting value stands if the query fails. A second call restores the first winding.
  GLint face = GL_CCW;
  gGL.GetIntegerv(GL_FRONT_FACE, &face);
  gGL.FrontFace(face == GL_CW ? GL_CCW : GL_CW);
}

// ---------------------------------------------------------------------------------------------
// The 2D overlay mode, orthographic 2D and viewports

void GLSet2DMode(bool on, int width, int height) {
  // Repeated calls must stop here: a second "on" would push both matrices again, and an "off"
  // without an "on" would pop matrices that were not pushed.
  if (on == (gRenderState.in2DMode != 0)) return;
  gRenderState.in2DMode = on ? 1 : 0;
  if (on) {
    GLDisable(GL_CULL_FACE);
    GLDisable(GL_DEPTH_TEST);
    gGL.PushMatrix();
    gGL.LoadIdentity();
    GLMatrixMode(GL_PROJECTION);
    gGL.PushMatrix();
    gGL.LoadIdentity();
    // Bottom is the height and top is 0: at height 480, y 0 lands on the upper edge and y 480 on
    // the lower.
    gGL.Ortho2D(0.0, double(width), double(height), 0.0);
    GLMatrixMode(GL_MODELVIEW);
  } else {
    GLMatrixMode(GL_PROJECTION);
    gGL.PopMatrix();
    GLMatrixMode(GL_MODELVIEW);
    gGL.PopMatrix();
    // Both come back on whatever they were before the overlay.
    GLEnable(GL_DEPTH_TEST);
    GLEnable(GL_CULL_FACE);
  }
}

void GLSetOrtho2D(float left, float top, float right, float bottom) {
  GLMatrixMode(GL_PROJECTION);
  gGL.LoadIdentity();
  // The parameters come as left, top, right, bottom, but the GL call wants left, right, bottom,
  // top. The old projection is replaced, not saved.
  gGL.Ortho2D(left, right, bottom, top);
  GLMatrixMode(GL_MODELVIEW);
}

void GLPushViewport(int* saved, int x, int y, int width, int height) {
  // Needs room for four ints, which GLPopViewport takes back. The pushes below copy the matrices,
  // so the caller may replace both until then.
  gGL.GetIntegerv(GL_VIEWPORT, saved);
  gGL.Viewport(x, y, width, height);
  GLMatrixMode(GL_PROJECTION);
  gGL.PushMatrix();
  GLMatrixMode(GL_MODELVIEW);
  gGL.PushMatrix();
}

void GLPopViewport(const int* saved) {
  // Undoes the pushes in reverse, so the modelview must be current here.
  gGL.PopMatrix();
  GLMatrixMode(GL_PROJECTION);
  gGL.PopMatrix();
  GLMatrixMode(GL_MODELVIEW);
  gGL.Viewport(saved[0], saved[1], saved[2], saved[3]);
}

// ---------------------------------------------------------------------------------------------
// Vertex records and the draw by layout

void sVector3::Set(float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

void sColor::Set(float r, float g, float b, float a) {
  rgba[0] = r;
  rgba[1] = g;
  rgba[2] = b;
  rgba[3] = a;
}

void sColorVertex::Set(float px, float py, float pz, uint8_t cr, uint8_t cg, uint8_t cb,
                       uint8_t ca) {
  x = px, y = py, z = pz;
  r = cr, g = cg, b = cb, a = ca;
}

void sTexturedVertex::Set(float px, float py, float pz, float tu, float tv) {
  x = px, y = py, z = pz;
  u = tu, v = tv;
}

void sTexturedColorVertex::Set(float px, float py, float pz, uint8_t cr, uint8_t cg, uint8_t cb,
                               uint8_t ca, float tu, float tv) {
  x = px, y = py, z = pz;
  r = cr, g = cg, b = cb, a = ca;
  u = tu, v = tv;
}

void GLDrawVertexArray(GLenum mode, int count, const void* vertices, int layout) {
  // Client arrays in ordinary memory cannot be read while the range is on.
  VarSuspend();
  // The range is already suspended by now, so the caller has to resume it even after a rejected
  // layout.
  if (layout < 0 || layout > 3) return;
  // Position takes 12 bytes, colour 4 and texture coordinates 8, which is why the coordinates
  // start at 12 in layout 2 but at 16 in layout 3.
  static const int kStrides[4] = {12, 16, 20, 24};
  const int stride = kStrides[layout];
  const bool colors = layout == 1 || layout == 3;
  const bool texture = layout >= 2;
  const char* bytes = static_cast<const char*>(vertices);

  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(stride, bytes);
  if (colors) {
    GLEnableClientState(GL_COLOR_ARRAY);
    GLColorPointerRGBA(bytes + 12, stride);
  }
  if (texture) {
    GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GLTexCoordPointer2(bytes + (layout == 2 ? 12 : 16), stride);
  }
  gGL.DrawArrays(mode, 0, count);
  // Arrays left on would make later draws read the caller's memory, which may be gone by then.
  if (texture) GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (colors) GLDisableClientState(GL_COLOR_ARRAY);
  GLDisableClientState(GL_VERTEX_ARRAY);
}

// ---------------------------------------------------------------------------------------------
// Ambient colour and light slots

void GLSetAmbient(const Vector& color) {
  gRenderState.ambient.Set(color.x, color.y, color.z, color.w);
}

void GLGetAmbient(Vector& color) {
  const float* a = gRenderState.ambient;
  color.Set(a[0], a[1], a[2], a[3]);
}

// Touches only the counter: lights of the last draw stay enabled until they are overwritten or
// GLDisableUnusedLights runs.
void GLResetLights() { gRenderState.lightSlot = 0; }

void GLAddLight(float constant, float linear, float quadratic, float spotExponent,
                float spotCutoff, const float* diffuse, const float* specular,
                const float* position, const float* spotDirection) {
  // With a limit of 8, slots 0 to 7 are filled and a ninth light is ignored.
  if (gRenderState.lightSlot >= gRendererCaps.maxLights) return;
  const GLenum light = GL_LIGHT0 + GLenum(gRenderState.lightSlot);
  GLEnable(light);
  GLLightf(light, GL_CONSTANT_ATTENUATION, constant);
  GLLightf(light, GL_LINEAR_ATTENUATION, linear);
  GLLightf(light, GL_QUADRATIC_ATTENUATION, quadratic);
  // The caller's modelview places the light: the record cannot tell whether it is the one the
  // recorded placement was made under.
  GLForgetLightPlacement();
  GLLightfv(light, GL_POSITION, position);
  // The GL transforms the direction, like the position, by the modelview current at this call.
  GLLightfv(light, GL_SPOT_DIRECTION, spotDirection);
  GLLightf(light, GL_SPOT_CUTOFF, spotCutoff);
  GLLightf(light, GL_SPOT_EXPONENT, spotExponent);
  GLLightfv(light, GL_DIFFUSE, diffuse);
  GLLightfv(light, GL_SPECULAR, specular);
  gRenderState.lightSlot++;
}

namespace {
const float kNoConeDirection[3] = {0.0f, 0.0f, 1.0f};
}  // namespace

void GLAddSimpleLight(const float* position, const float* diffuse, const float* specular) {
  // Attenuation 1, 0, 0 keeps full strength at any distance, and a cutoff of 180 means no cone, so
  // the direction has no effect.
  GLAddLight(1.0f, 0.0f, 0.0f, 0.0f, 180.0f, diffuse, specular, position, kNoConeDirection);
}

void GLAddDefaultLight() {
  // The fourth component 0 makes this a direction, with light coming from (1, 1, 1), not a place.
  const float position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  GLAddSimpleLight(position, diffuse, specular);
}

void GLDisableUnusedLights() {
  // Starts at the first free slot, so it must follow the last GLAddLight: with 2 lights added and
  // a limit of 8, it disables 2 to 7.
  for (int32_t slot = gRenderState.lightSlot; slot < gRendererCaps.maxLights; ++slot) {
    GLDisable(GL_LIGHT0 + GLenum(slot));
  }
}

