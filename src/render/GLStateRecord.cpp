// The wrappers whose state the context's record remembers: each sends its call only when the
// record does not already hold the value, and records what it sent.
#include "render/GLStateRecord.h"

#include <GL/glext.h>

#include <cstring>

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"

namespace {

// One record shared by every call made without a current context. GLCurrentStateRecord wipes it on
// each request, so whatever a wrapper stores in it is gone by the next request.
sGLStateRecord& DetachedRecord() {
  static sGLStateRecord record;
  return record;
}

// The order fixes the slots: entry i is kept in capabilities[i] and the lights follow from slot 7.
// Adding an entry means changing the 7 in CapabilitySlot and in sGLStateRecord::CAPABILITIES too.
const GLenum kCapabilities[7] = {GL_LIGHTING, GL_BLEND,      GL_DEPTH_TEST,  GL_CULL_FACE,
                                 GL_FOG,      GL_ALPHA_TEST, GL_STENCIL_TEST};

// The record's byte for a capability; null for one it does not keep (or a per-unit one while
// the active unit is unknown).
int8_t* CapabilitySlot(sGLStateRecord& r, GLenum capability) {
  for (int i = 0; i < 7; ++i) {
    if (kCapabilities[i] == capability) return &r.capabilities[i];
  }
  // The lights come after the seven fixed capabilities: GL_LIGHT3 lands in slot 7 + 3 = 10, and
  // GL_LIGHT7 in 14, the last of the 15.
  if (capability >= GL_LIGHT0 && capability < GL_LIGHT0 + GLenum(sGLStateRecord::LIGHTS)) {
    return &r.capabilities[7 + (capability - GL_LIGHT0)];
  }
  const bool perUnit = capability == GL_TEXTURE_2D || capability == GL_TEXTURE_GEN_S ||
                       capability == GL_TEXTURE_GEN_T;
  // A unit numbered 8 or higher can be selected but has no record, so it is handled like an
  // unknown one.
  if (!perUnit || r.activeUnit < 0 || r.activeUnit >= sGLStateRecord::UNITS) return nullptr;
  sGLTextureUnitRecord& unit = r.units[r.activeUnit];
  if (capability == GL_TEXTURE_2D) return &unit.texture2D;
  return capability == GL_TEXTURE_GEN_S ? &unit.texGenS : &unit.texGenT;
}

// A per-unit switch sent while the active unit has no record may have changed any of the recorded
// ones, so its byte becomes unknown in all of them. Other capabilities match none of the three
// tests and leave the record alone.
void ForgetOnEveryUnit(sGLStateRecord& r, GLenum capability) {
  for (sGLTextureUnitRecord& unit : r.units) {
    if (capability == GL_TEXTURE_2D) unit.texture2D = -1;
    if (capability == GL_TEXTURE_GEN_S) unit.texGenS = -1;
    if (capability == GL_TEXTURE_GEN_T) unit.texGenT = -1;
  }
}

// Switches a capability or client array on or off through the entry pair unless the record's
// byte (null: not kept) already holds the value; false when nothing went out.
bool SendSwitch(int8_t* slot, bool on, GLenum what, decltype(gGL.Enable) enable,
                decltype(gGL.Disable) disable) {
  // An unknown byte is -1, which equals neither 0 nor 1, so the first switch after a Forget goes
  // out whichever way it turns.
  if (slot && *slot == int8_t(on)) return false;
  (on ? enable : disable)(what);
  if (slot) *slot = int8_t(on);
  return true;
}

void SetCapability(GLenum capability, bool on) {
  sGLStateRecord& r = GLCurrentStateRecord();
  int8_t* slot = CapabilitySlot(r, capability);
  if (SendSwitch(slot, on, capability, gGL.Enable, gGL.Disable) && !slot) {
    ForgetOnEveryUnit(r, capability);  // a per-unit capability of an unknown unit
  }
}

// The place of a texture environment value in env: 0 mode, 1 and 2 combiners, 3 to 6 RGB sources,
// 7 to 10 alpha sources, 11 to 14 RGB operands, 15 to 18 alpha operands, 19 and 20 scales. Names
// not kept there give -1, among them GL_TEXTURE_ENV_COLOR, which has its own field.
int EnvIndex(GLenum name) {
  switch (name) {
    case GL_TEXTURE_ENV_MODE: return 0;
    case GL_COMBINE_RGB_EXT: return 1;
    case GL_COMBINE_ALPHA_EXT: return 2;
    case GL_RGB_SCALE_EXT: return 19;
    case GL_ALPHA_SCALE: return 20;
    default: break;
  }
  // The ranges rely on the GL numbering each group of four consecutively: GL_SOURCE2_ALPHA_EXT is
  // two past the first alpha source and so gets 7 + 2 = 9.
  if (name >= GL_SOURCE0_RGB_EXT && name <= GL_SOURCE3_RGB_NV) return 3 + int(name - GL_SOURCE0_RGB_EXT);
  if (name >= GL_SOURCE0_ALPHA_EXT && name <= GL_SOURCE3_ALPHA_NV) {
    return 7 + int(name - GL_SOURCE0_ALPHA_EXT);
  }
  if (name >= GL_OPERAND0_RGB_EXT && name <= GL_OPERAND3_RGB_NV) {
    return 11 + int(name - GL_OPERAND0_RGB_EXT);
  }
  if (name >= GL_OPERAND0_ALPHA_EXT && name <= GL_OPERAND3_ALPHA_NV) {
    return 15 + int(name - GL_OPERAND0_ALPHA_EXT);
  }
  return -1;
}

// Null when the active unit is unknown or beyond the recorded ones. Callers then send without
// comparing and forget the value on every unit.
sGLTextureUnitRecord* ActiveUnit(sGLStateRecord& r) {
  return r.activeUnit >= 0 && r.activeUnit < sGLStateRecord::UNITS ? &r.units[r.activeUnit]
                                                                    : nullptr;
}

// Texture coordinate arrays follow the client unit, which the GL selects separately from the
// active unit. Using ActiveUnit for them would record the array under the wrong unit.
sGLTextureUnitRecord* ClientUnit(sGLStateRecord& r) {
  return r.clientUnit >= 0 && r.clientUnit < sGLStateRecord::UNITS ? &r.units[r.clientUnit]
                                                                    : nullptr;
}

// Looks a unit up by number, whichever one is selected. Use the result only for the comparison
// before a send: without a context, the next GLCurrentStateRecord call wipes the record it points
// into.
sGLTextureUnitRecord* UnitRecord(int unit) {
  sGLStateRecord& r = GLCurrentStateRecord();
  return unit >= 0 && unit < sGLStateRecord::UNITS ? &r.units[unit] : nullptr;
}

// For environment calls that cannot be tied to one recorded value: values and colour become
// unknown on all units, so the next call for each goes out again.
void ForgetEnvironments(sGLStateRecord& r) {
  for (sGLTextureUnitRecord& unit : r.units) {
    std::memset(unit.env, 0xFF, sizeof unit.env);
    std::memset(unit.envColor, 0xFF, sizeof unit.envColor);
  }
}

// Compares field by field because a 64-bit build has padding before the pointer, and memcmp would
// compare those bytes too.
bool SamePointer(const sGLClientPointer& recorded, const sGLClientPointer& wanted) {
  return recorded.size == wanted.size && recorded.type == wanted.type &&
         recorded.stride == wanted.stride && recorded.pointer == wanted.pointer;
}

// An array the record does not keep leaves slot null, so its switch is sent each time and nothing
// is recorded.
void SetArray(GLenum array, bool on) {
  sGLStateRecord& r = GLCurrentStateRecord();
  int8_t* slot = nullptr;
  if (array == GL_VERTEX_ARRAY) slot = &r.vertexArray;
  if (array == GL_NORMAL_ARRAY) slot = &r.normalArray;
  if (array == GL_COLOR_ARRAY) slot = &r.colorArray;
  sGLTextureUnitRecord* unit = nullptr;
  if (array == GL_TEXTURE_COORD_ARRAY) {
    unit = ClientUnit(r);
    if (unit) slot = &unit->texCoordArray;
  }
  const bool sent = SendSwitch(slot, on, array, gGL.EnableClientState, gGL.DisableClientState);
  // The switch went to a client unit without a record, so the byte of any recorded unit may now be
  // wrong.
  if (sent && !slot && array == GL_TEXTURE_COORD_ARRAY) {
    for (sGLTextureUnitRecord& u : r.units) u.texCoordArray = -1;
  }
}

// The GL numbers its unit constants consecutively, so unit 2 is GL_TEXTURE0_ARB + 2.
// GLActiveTexture drops the call when that unit is already selected.
void SelectUnit(int unit) { GLActiveTexture(GLenum(GL_TEXTURE0_ARB + unit)); }
void SelectClientUnit(int unit) { GLClientActiveTexture(GLenum(GL_TEXTURE0_ARB + unit)); }

// The row of a light value in the record's lights table. ForgetLightPlacement addresses rows 3 and
// 4 by number, so position and spot direction must keep these places.
int LightValueIndex(GLenum name) {
  switch (name) {
    case GL_AMBIENT: return 0;
    case GL_DIFFUSE: return 1;
    case GL_SPECULAR: return 2;
    case GL_POSITION: return 3;
    case GL_SPOT_DIRECTION: return 4;
    case GL_SPOT_EXPONENT: return 5;
    case GL_SPOT_CUTOFF: return 6;
    case GL_CONSTANT_ATTENUATION: return 7;
    case GL_LINEAR_ATTENUATION: return 8;
    case GL_QUADRATIC_ATTENUATION: return 9;
    default: return -1;
  }
}

// The recorded values of one light value; null for a light or name the record does not keep.
float* LightValues(GLenum light, GLenum name) {
  const int index = LightValueIndex(name);
  if (index < 0 || light < GL_LIGHT0 || light >= GL_LIGHT0 + GLenum(sGLStateRecord::LIGHTS)) {
    return nullptr;
  }
  return GLCurrentStateRecord().lights[light - GL_LIGHT0][index];
}

// Puts the wanted value into the record; false when it held it already (never for an unknown
// value: a NaN equals nothing).
template <typename T>
bool Store(T& recorded, T wanted) {
  // Both arguments must have the same type for T to be deduced, which is why callers cast bool to
  // int8_t and int to GLint.
  if (recorded == wanted) return false;
  recorded = wanted;
  return true;
}

// Whether any of the stores changed its value; every store has run by the time it is asked.
template <typename... Changed>
bool AnyStored(Changed... changed) {
  return (changed || ...);
}

// Exact: a value within a tolerance would leave the GL holding another value than asked for.
bool SameFloats(const float* recorded, const float* wanted, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(recorded[i] == wanted[i])) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record

void sGLStateRecord::Forget() { std::memset(this, 0xFF, sizeof *this); }

// Rows 3 and 4 are position and spot direction. Colours, attenuation, exponent and cutoff do not
// depend on the modelview matrix and stay known.
void sGLStateRecord::ForgetLightPlacement() {
  for (auto& light : lights) {
    std::memset(light[3], 0xFF, sizeof light[3]);
    std::memset(light[4], 0xFF, sizeof light[4]);
  }
}

// The reference belongs to the context current at this moment, so fetch it anew after a context
// switch instead of keeping it.
sGLStateRecord& GLCurrentStateRecord() {
  if (sGLContext* context = GLGetCurrentContext()) return context->state;
  // Without a context nothing is known, and nothing sent is kept.
  sGLStateRecord& detached = DetachedRecord();
  detached.Forget();
  return detached;
}

// Needed when the same light coordinates are to be set under a different modelview matrix. A
// position of (0, 0, 1, 0) sent again after the view has turned means another eye-space direction,
// yet its numbers match the record and GLLightfv would skip it.
void GLForgetLightPlacement() { GLCurrentStateRecord().ForgetLightPlacement(); }

// ---------------------------------------------------------------------------------------------
// Capabilities and client arrays

void GLEnable(GLenum capability) { SetCapability(capability, true); }
void GLDisable(GLenum capability) { SetCapability(capability, false); }
void GLEnableClientState(GLenum array) { SetArray(array, true); }
void GLDisableClientState(GLenum array) { SetArray(array, false); }

void GLDepthTest(bool on) { SetCapability(GL_DEPTH_TEST, on); }

// The mask given to the matching push is not kept, so the whole record is forgotten and not just
// the groups that were restored.
void GLPopAttrib() {
  gGL.PopAttrib();
  // The popped groups are put back behind the record's back.
  GLCurrentStateRecord().Forget();
}

// ---------------------------------------------------------------------------------------------
// Client pointers

namespace {

// The match is on the address and layout, not the contents. Vertices rewritten in place need no
// new call, because the GL reads client arrays when it draws.
void SendVertexPointer(const sGLClientPointer& wanted) {
  sGLStateRecord& r = GLCurrentStateRecord();
  if (SamePointer(r.vertices, wanted)) return;
  r.vertices = wanted;
  gGL.VertexPointer(wanted.size, wanted.type, wanted.stride, wanted.pointer);
}

void SendColorPointer(const sGLClientPointer& wanted) {
  sGLStateRecord& r = GLCurrentStateRecord();
  if (SamePointer(r.colors, wanted)) return;
  r.colors = wanted;
  gGL.ColorPointer(wanted.size, wanted.type, wanted.stride, wanted.pointer);
}

}  // namespace

void GLVertexPointer(int size, int stride, const void* p) {
  SendVertexPointer({size, GL_FLOAT, stride, p});
}
void GLVertexPointer3(int stride, const void* p) { SendVertexPointer({3, GL_FLOAT, stride, p}); }
void GLVertexPointer2(const void* p, int stride) { SendVertexPointer({2, GL_FLOAT, stride, p}); }
void GLVertexPointer3P(const void* p, int stride) { GLVertexPointer3(stride, p); }

void GLNormalPointer(const void* p, int stride) {
  sGLStateRecord& r = GLCurrentStateRecord();
  // glNormalPointer takes no size; the constant 3 only fills the field so that SamePointer can
  // compare whole entries.
  const sGLClientPointer wanted{3, GL_FLOAT, stride, p};
  if (SamePointer(r.normals, wanted)) return;
  r.normals = wanted;
  gGL.NormalPointer(GL_FLOAT, stride, p);
}

void GLTexCoordPointer2(const void* p, int stride) {
  sGLStateRecord& r = GLCurrentStateRecord();
  const sGLClientPointer wanted{2, GL_FLOAT, stride, p};
  sGLTextureUnitRecord* unit = ClientUnit(r);
  if (unit && SamePointer(unit->texCoords, wanted)) return;
  if (unit) unit->texCoords = wanted;
  gGL.TexCoordPointer(2, GL_FLOAT, stride, p);
  // With the client unit unknown, the pointer may have replaced that of any recorded unit.
  if (!unit) {
    for (sGLTextureUnitRecord& u : r.units) std::memset(&u.texCoords, 0xFF, sizeof u.texCoords);
  }
}

// The component type is part of the comparison, so one address read first as bytes and then as
// floats counts as a change and is sent.
void GLColorPointerRGB(const void* p, int stride) {
  SendColorPointer({3, GL_UNSIGNED_BYTE, stride, p});
}
void GLColorPointerRGBA(const void* p, int stride) {
  SendColorPointer({4, GL_UNSIGNED_BYTE, stride, p});
}
void GLColorPointerRGBF(const void* p, int stride) { SendColorPointer({3, GL_FLOAT, stride, p}); }
void GLColorPointerRGBAF(const void* p, int stride) { SendColorPointer({4, GL_FLOAT, stride, p}); }

// ---------------------------------------------------------------------------------------------
// Blending, writes, depth, culling, alpha and stencil tests, fog colour, matrix mode

void GLBlendFunc(GLenum source, GLenum destination) {
  sGLStateRecord& r = GLCurrentStateRecord();
  // Both stores must run, which a plain || between them would prevent. Going from (GL_ONE,
  // GL_ZERO) to (GL_SRC_ALPHA, GL_ONE), it would stop after the source and leave GL_ZERO recorded;
  // a later (GL_SRC_ALPHA, GL_ZERO) would then be skipped while the GL still held GL_ONE.
  if (AnyStored(Store(r.blendSource, source), Store(r.blendDestination, destination))) {
    gGL.BlendFunc(source, destination);
  }
}

void GLColorMask(bool red, bool green, bool blue, bool alpha) {
  sGLStateRecord& r = GLCurrentStateRecord();
  const int8_t wanted[4] = {int8_t(red), int8_t(green), int8_t(blue), int8_t(alpha)};
  // Unknown bytes are -1 and the wanted ones 0 or 1, so a forgotten mask cannot match.
  if (std::memcmp(r.colorMask, wanted, sizeof wanted) == 0) return;
  std::memcpy(r.colorMask, wanted, sizeof wanted);
  gGL.ColorMask(red, green, blue, alpha);
}

void GLDepthMask(bool write) {
  if (Store(GLCurrentStateRecord().depthMask, int8_t(write))) gGL.DepthMask(write);
}

void GLDepthFunc(GLenum function) {
  if (Store(GLCurrentStateRecord().depthFunction, function)) gGL.DepthFunc(function);
}

// Chooses which faces are dropped, true meaning back faces. Culling itself is switched by the
// GL_CULL_FACE capability.
void GLCullFace(bool back) {
  const GLenum face = back ? GL_BACK : GL_FRONT;
  if (Store(GLCurrentStateRecord().cullFace, face)) gGL.CullFace(face);
}

void GLAlphaFunc(GLenum function, float reference) {
  sGLStateRecord& r = GLCurrentStateRecord();
  if (AnyStored(Store(r.alphaFunction, function), Store(r.alphaReference, reference))) {
    gGL.AlphaFunc(function, reference);
  }
}

// The GL takes the three values in one call, so a change to any of them sends all three. The mask
// here applies to the comparison; GLStencilMask sets the one for writes.
void GLStencilFunc(GLenum function, int reference, GLuint mask) {
  sGLStateRecord& r = GLCurrentStateRecord();
  if (AnyStored(Store(r.stencilFunction, function), Store(r.stencilReference, GLint(reference)),
                Store(r.stencilValueMask, mask))) {
    gGL.StencilFunc(function, reference, mask);
  }
}

void GLStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
  GLenum* ops = GLCurrentStateRecord().stencilOperations;
  if (AnyStored(Store(ops[0], fail), Store(ops[1], depthFail), Store(ops[2], pass))) {
    gGL.StencilOp(fail, depthFail, pass);
  }
}

void GLStencilMask(GLuint mask) {
  if (Store(GLCurrentStateRecord().stencilWriteMask, mask)) gGL.StencilMask(mask);
}

void GLSetFogColor(const float* rgba) {
  sGLStateRecord& r = GLCurrentStateRecord();
  if (SameFloats(r.fogColor, rgba, 4)) return;
  std::memcpy(r.fogColor, rgba, sizeof r.fogColor);
  gGL.Fogfv(GL_FOG_COLOR, rgba);
}

// Later matrix calls act on the stack chosen here. A mode changed past this wrapper would leave
// the record wrong, and a skipped call would then let them alter the wrong matrix.
void GLMatrixMode(unsigned mode) {
  if (Store(GLCurrentStateRecord().matrixMode, GLenum(mode))) gGL.MatrixMode(mode);
}

// ---------------------------------------------------------------------------------------------
// Lights and material

void GLLightf(GLenum light, GLenum name, float value) { GLLightfv(light, name, &value); }

void GLLightfv(GLenum light, GLenum name, const float* values) {
  // Decides how many floats are read from values: four for colours and position, three for the
  // spot direction, one for any other name.
  const int count = name == GL_AMBIENT || name == GL_DIFFUSE || name == GL_SPECULAR ||
                            name == GL_POSITION
                        ? 4
                    : name == GL_SPOT_DIRECTION ? 3
                                                : 1;
  float* recorded = LightValues(light, name);
  // A light or name without a record has nothing to compare with and is sent each time.
  if (recorded && SameFloats(recorded, values, count)) return;
  if (recorded) std::memcpy(recorded, values, sizeof(float) * size_t(count));
  if (count == 1) {
    gGL.Lightf(light, name, values[0]);
  } else {
    gGL.Lightfv(light, name, values);
  }
}

void GLSetLightModelAmbient(const float* color) {
  float sum[4];
  // The sum is what gets compared and recorded, so a change in gRenderState.ambient sends a new
  // value even when color stays the same.
  for (int i = 0; i < 4; ++i) sum[i] = color[i] + gRenderState.ambient[i];
  sGLStateRecord& r = GLCurrentStateRecord();
  if (SameFloats(r.lightModelAmbient, sum, 4)) return;
  std::memcpy(r.lightModelAmbient, sum, sizeof sum);
  gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, sum);
}

void GLSetShininess(float shininess) {
  // The GL accepts 0 to 128 and rejects the rest, keeping its old value. Clamping first keeps the
  // record true: 200 is sent and recorded as 128, and a following 150 is skipped. A NaN passes
  // both tests unchanged and is sent each time.
  const float clamped = shininess < 0.0f ? 0.0f : shininess > 128.0f ? 128.0f : shininess;
  if (Store(GLCurrentStateRecord().shininess, clamped)) {
    gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped);
  }
}

// ---------------------------------------------------------------------------------------------
// Texture units

void GLActiveTexture(GLenum unit) {
  sGLStateRecord& r = GLCurrentStateRecord();
  // The record counts units from 0, so GL_TEXTURE1_ARB is 1. An index of 8 or more is stored as
  // well, but ActiveUnit then returns null.
  const int32_t index = int32_t(unit - GL_TEXTURE0_ARB);
  if (r.activeUnit == index) return;
  if (!gGLEntryPoints.activeTextureARB) {
    r.activeUnit = 0;  // without the extension unit 0 is the only one
    return;
  }
  gGLEntryPoints.activeTextureARB(unit);
  r.activeUnit = index;
}

// The counterpart of GLActiveTexture for client arrays. The two selections are recorded
// separately, and changing one does not move the other.
void GLClientActiveTexture(GLenum unit) {
  sGLStateRecord& r = GLCurrentStateRecord();
  const int32_t index = int32_t(unit - GL_TEXTURE0_ARB);
  if (r.clientUnit == index) return;
  if (!gGLEntryPoints.clientActiveTextureARB) {
    r.clientUnit = 0;
    return;
  }
  gGLEntryPoints.clientActiveTextureARB(unit);
  r.clientUnit = index;
}

void GLTexEnvi(GLenum name, GLint value) {
  sGLStateRecord& r = GLCurrentStateRecord();
  const int index = EnvIndex(name);
  sGLTextureUnitRecord* unit = ActiveUnit(r);
  if (unit && index >= 0 && unit->env[index] == value) return;
  gGL.TexEnvi(GL_TEXTURE_ENV, name, value);
  // A name outside env on a known unit needs no bookkeeping. On an unknown unit the value may have
  // landed anywhere, so all environments are forgotten.
  if (unit && index >= 0) {
    unit->env[index] = value;
  } else if (!unit) {
    ForgetEnvironments(r);
  }
}

void GLTexEnvfv(GLenum name, const GLfloat* values) {
  sGLStateRecord& r = GLCurrentStateRecord();
  sGLTextureUnitRecord* unit = ActiveUnit(r);
  const bool color = name == GL_TEXTURE_ENV_COLOR;
  if (unit && color && SameFloats(unit->envColor, values, 4)) return;
  gGL.TexEnvfv(GL_TEXTURE_ENV, name, values);
  // Anything but a colour sent to a known unit may have changed values kept in env, so every
  // environment is forgotten and not only the colour.
  if (unit && color) {
    std::memcpy(unit->envColor, values, sizeof unit->envColor);
  } else {
    ForgetEnvironments(r);
  }
}

void GLTexEnviv(GLenum name, const GLint* values) {
  gGL.TexEnviv(GL_TEXTURE_ENV, name, values);
  ForgetEnvironments(GLCurrentStateRecord());
}

// The binding belongs to the active unit, so a texture bound on unit 0 still has to be bound when
// unit 1 is selected.
void GLBindTexture(GLuint name) {
  sGLStateRecord& r = GLCurrentStateRecord();
  sGLTextureUnitRecord* unit = ActiveUnit(r);
  if (unit && unit->boundTexture == name) return;
  gGL.BindTexture(GL_TEXTURE_2D, name);
  // Counted after the early return, so the statistics show binds sent to the GL and not binds
  // asked for.
  gRenderStatistics.CountBind(name);
  if (unit) {
    unit->boundTexture = name;
  } else {
    for (sGLTextureUnitRecord& u : r.units) u.boundTexture = GLuint(-1);
  }
}

void GLForgetBoundTexture(GLuint name) {
  // A deleted texture leaves its units bound to 0.
  for (sGLTextureUnitRecord& unit : GLCurrentStateRecord().units) {
    // The GL may hand a deleted name out again for a new texture. If the old name stayed recorded,
    // binding the new one would be skipped while the unit was really bound to 0.
    if (unit.boundTexture == name) unit.boundTexture = GLuint(-1);
  }
}

// Compares before selecting, so a match leaves the active unit as it was, while a send leaves this
// unit active. Callers that go on to use the active unit must select it themselves.
void GLUnitTexEnvi(int unit, GLenum name, GLint value) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  const int index = EnvIndex(name);
  if (u && index >= 0 && u->env[index] == value) return;
  SelectUnit(unit);
  GLTexEnvi(name, value);
}

void GLUnitTexEnvColor(int unit, const float* rgba) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  if (u && SameFloats(u->envColor, rgba, 4)) return;
  SelectUnit(unit);
  GLTexEnvfv(GL_TEXTURE_ENV_COLOR, rgba);
}

void GLUnitTexture2D(int unit, bool on) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  if (u && u->texture2D == int8_t(on)) return;
  SelectUnit(unit);
  SetCapability(GL_TEXTURE_2D, on);
}

void GLUnitSphereMapOff(int unit) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  // Skipped only when both coordinates are known to be off; one unknown or enabled coordinate is
  // enough to send.
  if (u && u->texGenS == 0 && u->texGenT == 0) return;
  SelectUnit(unit);
  GLSetSphereMapTexGen(0);
}

void GLUnitTexCoordArray(int unit, bool on) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  if (u && u->texCoordArray == int8_t(on)) return;
  // The array switch acts on the client unit, so that one is selected and the active unit stays
  // untouched.
  SelectClientUnit(unit);
  SetArray(GL_TEXTURE_COORD_ARRAY, on);
}

void GLUnitTexCoordPointer(int unit, const void* pointer, int stride) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  // The size and type must match what GLTexCoordPointer2 records, or this comparison would never
  // succeed and each call would go out.
  if (u && SamePointer(u->texCoords, {2, GL_FLOAT, stride, pointer})) return;
  SelectClientUnit(unit);
  GLTexCoordPointer2(pointer, stride);
}

// A unit outside the recorded range gives null here, so it is selected and passed on to
// GLBindTexture each time.
void GLUnitBindTexture(int unit, GLuint name) {
  const sGLTextureUnitRecord* u = UnitRecord(unit);
  if (u && u->boundTexture == name) return;
  SelectUnit(unit);
  GLBindTexture(name);
}
