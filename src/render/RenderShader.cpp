/*
 * Describes how a surface is drawn with the fixed-function GL and moves the GL from one
 * description to the next by sending differences. The same two classes play two parts: a shader
 * with its stages is a description, while an object on which ApplyState or Apply is called is a
 * mirror whose fields record what the GL holds. ResetGLState and Reset bring mirror and GL to the
 * same defaults, and must run before the first difference is applied, as a wrong record suppresses
 * a needed call. Descriptions are built by AddStages, which spills stages beyond the texture units
 * into child passes.
 */
#include "render/RenderShader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Console.h"
#include "core/LinkedChain.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/IndexList.h"
#include "render/RenderState.h"
#include "render/StencilState.h"
#include "render/TextureManager.h"
#include "render/TextureTransform.h"
#include "render/TextureUpload.h"
#include "render/VertexData.h"

// Bits read while state is applied: the lighting bit replaces a changed colouring type with plain
// white, the texture bit leaves out texture binds.
int32_t gRenderDrawFilter = 0;
// While its override is set, this colour takes the place of the shaders' own fog in ApplyState,
// except in passes drawn with GL_EQUAL.
sGlobalFogColor gGlobalFogColor;

// The colour is copied, so the caller's array may go afterwards. The GL sees it at the next
// ApplyState.
void SetGlobalFogColor(const float* color) {
  gGlobalFogColor.override = 1;
  std::memcpy(gGlobalFogColor.color, color, sizeof gGlobalFogColor.color);
}

// Only the flag is cleared; the next ApplyState then returns to the shader's own fog colour and
// switch.
void ClearGlobalFogColor() { gGlobalFogColor.override = 0; }

// Compares four components, each within Vector::Epsilon. Callers compare against the value last
// sent, so a slow fade made of tiny steps is still sent once the steps add up to the tolerance.
bool ColorsDiffer(const float* a, const float* b) {
  for (int i = 0; i < 4; ++i) {
    // Written so that an unknown (NaN) colour always differs.
    if (!(std::fabs(a[i] - b[i]) < Vector::Epsilon)) return true;
  }
  return false;
}

// Names for the dumps. Where one GL value serves under two names both are given, and an unlisted
// value yields an empty string rather than null, so the result can go straight to a %s.
const char* RenderEnumName(GLenum value) {
  switch (value) {
    case 0: return "R_ZERO";
    case GL_ADD: return "R_COMBINE_ADD || R_COMBINE_ADD4";
    case GL_SRC_COLOR: return "R_OP_SRC_COLOR";
    case GL_ONE_MINUS_SRC_COLOR: return "R_OP_ONE_MINUS_SRC_COLOR";
    case GL_SRC_ALPHA: return "R_OP_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "R_OP_ONE_MINUS_SRC_ALPHA";
    case GL_TEXTURE: return "R_SRC_TEXTURE";
    case GL_REPLACE: return "R_COMBINE_REPLACE";
    case GL_MODULATE: return "R_MODE_MODULATE || R_COMBINE_MODULATE";
    case GL_COMBINE4_NV: return "R_MODE_COMBINE4";
    case GL_COMBINE_EXT: return "R_MODE_COMBINE";
    case GL_ADD_SIGNED_EXT: return "R_COMBINE_ADD_SIGNED || R_COMBINE_ADD4_SIGNED";
    case GL_INTERPOLATE_EXT: return "R_COMBINE_INTERPOLATE";
    case GL_CONSTANT_EXT: return "R_SRC_CONSTANT";
    case GL_PRIMARY_COLOR_EXT: return "R_SRC_PRIMARY";
    case GL_PREVIOUS_EXT: return "R_SRC_PREVIOUS";
    case GL_MODULATE_ADD_ATIX: return "R_COMBINE_MODULATE_ADD";
    case GL_MODULATE_SIGNED_ADD_ATIX: return "R_COMBINE_MODULATE_ADD_SIGNED";
    case GL_MODULATE_SUBTRACT_ATIX: return "R_COMBINE_MODULATE_SUBTRACT";
    default: return "";
  }
}

namespace {

// The record is updated together with the GL, so a colour that stays the same from shader to
// shader costs one call.
void SendColor(sColor& sent, const float* color) {
  if (!ColorsDiffer(sent, color)) return;
  std::memcpy(sent.rgba, color, sizeof sent.rgba);
  gGL.Color4fv(color);
}

// NaN fails every comparison in ColorsDiffer, so the next SendColor is certain to send, whatever
// its colour.
void ForgetColor(sColor& sent) {
  const float unknown = std::numeric_limits<float>::quiet_NaN();
  sent.Set(unknown, unknown, unknown, unknown);
}

// One texture-environment value of a unit, sent only when it changes.
void SendIfDiffers(int unit, GLenum& current, GLenum wanted, GLenum name) {
  if (wanted == current) return;
  current = wanted;
  GLUnitTexEnvi(unit, name, GLint(wanted));
}

// Both types read the GL colour array, so a change between them needs a new pointer but no change
// of client state.
bool ColorArrayType(int32_t type) { return type == RGBGEN_RGB_ARRAY || type == RGBGEN_RGBA_ARRAY; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture transforms

CTextureTransform::~CTextureTransform() {
  // Walked rather than recursed: each transform is unhooked before it goes.
  CTextureTransform* rest = next;
  next = nullptr;
  while (rest) {
    // The successor is read before the delete, and the node's link is cleared so that its own
    // destructor finds nothing to walk. The call depth thus stays the same however long the chain
    // is.
    CTextureTransform* after = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = after;
  }
}

// ---------------------------------------------------------------------------------------------
// Stages

CRenderShaderStages::CRenderShaderStages(CVertexData* data) : data(data) { SetDefaults(); }

// Transforms and following stages are owned, the vertex data is not. A mirror stage only borrows
// the transforms of the stage applied last, so it has to be Reset, which drops that pointer,
// before it is deleted.
CRenderShaderStages::~CRenderShaderStages() {
  delete textureTransforms;
  delete next;
}

// The values double as the record of a freshly reset unit, so Reset sends them from these fields.
// The transform pointer is dropped without a delete, and the unit number goes back to 0; next,
// data and coordArrayOn are left alone.
void CRenderShaderStages::SetDefaults() {
  enabled = 0;
  stageNumber = 0;
  texture0 = 0;
  texgenType = TEXGEN_COORDS_SET0;
  textureTransforms = nullptr;
  constantColor.Set(0, 0, 0, 0);
  mode = GL_MODULATE;
  combiner = GL_MODULATE;
  const GLenum sources[4] = {GL_TEXTURE, GL_PREVIOUS_EXT, GL_CONSTANT_EXT, GL_ZERO};
  const GLenum operands[4] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR};
  const GLenum alphaOperands[4] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA};
  alphacombiner = GL_MODULATE;
  for (int i = 0; i < 4; ++i) {
    source[i] = sources[i];
    operand[i] = operands[i];
    alphasource[i] = sources[i];
    alphaoperand[i] = alphaOperands[i];
  }
}

// Walks the links themselves rather than the nodes, so an empty list needs no special case. The
// stage's destructor deletes the transform from now on.
void CRenderShaderStages::AppendNext(CTextureTransform* transform) {
  CTextureTransform** at = &textureTransforms;
  while (*at) at = &(*at)->next;
  *at = transform;
}

void CRenderShaderStages::SetAddConstantColor(const float* color) {
  if (gRendererCaps.combinerBits & COMBINER_ENV_COMBINE4) {
    mode = GL_COMBINE4_NV;
    combiner = GL_ADD;
  } else if (gRendererCaps.combinerBits & COMBINER_ENV_COMBINE3) {
    mode = GL_COMBINE_EXT;
    combiner = GL_MODULATE_ADD_ATIX;
  }
  // Under GL_COMBINE4_NV, GL_ADD computes source 0 * source 1 + source 2 * source 3. The fourth is
  // zero read as one minus colour, hence 1, which gives texture * primary + constant: 0.5 * 0.8 +
  // 0.1 = 0.5.
  const GLenum sources[4] = {GL_TEXTURE, GL_PRIMARY_COLOR_EXT, GL_CONSTANT_EXT, GL_ZERO};
  for (int i = 0; i < 4; ++i) {
    source[i] = sources[i];
    operand[i] = i < 3 ? GL_SRC_COLOR : GL_ONE_MINUS_SRC_COLOR;
  }
  std::memcpy(constantColor.rgba, color, sizeof constantColor.rgba);
}

// Bounds the loops that send sources and operands. The four-source extension is tested first
// because it accepts the most; entries past the limit are neither sent nor recorded by Apply.
int CRenderShaderStages::AcceptedSources() {
  const int bits = gRendererCaps.combinerBits;
  if (bits & COMBINER_ENV_COMBINE4) return 4;
  if (bits & COMBINER_ENV_COMBINE3) return 3;
  return 2;
}

// The GL keeps two selections: the client one decides which coordinate array is meant, the other
// one which texture state and texture matrix. Unit names are consecutive, so stage 2 gives
// GL_TEXTURE0_ARB + 2.
void CRenderShaderStages::SelectUnit() const {
  GLClientActiveTexture(GLenum(GL_TEXTURE0_ARB + stageNumber));
  GLActiveTexture(GLenum(GL_TEXTURE0_ARB + stageNumber));
}

// Sends the recorded values as they stand, without comparing them here. The source and operand
// names are consecutive in the GL, which is why adding i reaches the next one.
void CRenderShaderStages::SendCombiners(int accepted) const {
  const int unit = stageNumber;
  GLUnitTexEnvi(unit, GL_COMBINE_RGB_EXT, GLint(combiner));
  GLUnitTexEnvi(unit, GL_COMBINE_ALPHA_EXT, GLint(alphacombiner));
  for (int i = 0; i < accepted; ++i) {
    GLUnitTexEnvi(unit, GLenum(GL_SOURCE0_RGB_EXT + i), GLint(source[i]));
    GLUnitTexEnvi(unit, GLenum(GL_OPERAND0_RGB_EXT + i), GLint(operand[i]));
    GLUnitTexEnvi(unit, GLenum(GL_SOURCE0_ALPHA_EXT + i), GLint(alphasource[i]));
    GLUnitTexEnvi(unit, GLenum(GL_OPERAND0_ALPHA_EXT + i), GLint(alphaoperand[i]));
  }
}

// Every value goes through the context's record, which selects the unit only for a value the GL
// does not hold yet: resetting a unit that nothing used since its last reset sends nothing.
void CRenderShaderStages::Reset() {
  // SetDefaults sets the stage number to 0, so the unit is kept aside and put back afterwards.
  const int unit = stageNumber;
  GLUnitTexCoordArray(unit, false);
  coordArrayOn = 0;
  // A recorded transform means that Apply left a matrix pushed on this unit's texture stack. It
  // has to be popped before SetDefaults forgets the pointer, or the stack would grow with each
  // reset.
  if (textureTransforms) {
    SelectUnit();
    GLMatrixMode(GL_TEXTURE);
    gGL.PopMatrix();
    GLMatrixMode(GL_MODELVIEW);
  }
  // From here on the fields hold the defaults, and the calls below send those: texturing off,
  // modulate, and a constant colour of zero.
  SetDefaults();
  stageNumber = unit;
  GLUnitTexture2D(unit, enabled != 0);
  GLUnitBindTexture(unit, gTextureManager ? gTextureManager->GetGLName(0) : 0);
  GLUnitSphereMapOff(unit);
  GLUnitTexEnvi(unit, GL_TEXTURE_ENV_MODE, GLint(mode));
  SendCombiners(AcceptedSources());
  GLUnitTexEnvColor(unit, constantColor);
}

// Called on the mirror of a unit, with the stage wanted there; null means that the unit is not
// used. Each field is recorded as it is sent, so the next call compares against what the GL holds.
void CRenderShaderStages::Apply(const CRenderShaderStages* stage, float time) {
  const int unit = stageNumber;
  // Only the coordinate array and texturing go off. The GL keeps the other values, a pushed
  // texture matrix included, and so does the record; when the unit is used again, just the
  // differences from them are sent.
  if (!stage) {
    if (enabled) {
      GLUnitTexCoordArray(unit, false);
      coordArrayOn = 0;
      GLUnitTexture2D(unit, false);
      enabled = 0;
    }
    return;
  }
  if (stage->mode != mode) {
    mode = stage->mode;
    GLUnitTexEnvi(unit, GL_TEXTURE_ENV_MODE, GLint(mode));
  }
  if (!enabled) {
    enabled = 1;
    GLUnitTexture2D(unit, true);
  }
  // Tests the type of the previous stage. Generation goes off even if the new stage wants it too,
  // and is then switched on again below.
  if (texgenType == TEXGEN_ENVMAP) GLUnitSphereMapOff(unit);
  if (ColorsDiffer(constantColor, stage->constantColor)) {
    constantColor = stage->constantColor;
    GLUnitTexEnvColor(unit, constantColor);
  }
  const CVertexData* vertices = stage->data;
  // The GL generates these coordinates itself, so no array is read. Generation belongs to the
  // active unit, which has to be selected first.
  if (stage->texgenType == TEXGEN_ENVMAP) {
    GLUnitTexCoordArray(unit, false);
    coordArrayOn = 0;
    GLActiveTexture(GLenum(GL_TEXTURE0_ARB + unit));
    GLSetSphereMapTexGen(1);
  } else {
    GLUnitTexCoordArray(unit, true);
    coordArrayOn = 1;
    // The pointer is passed on every time, even when the type is unchanged, because the next stage
    // may read other vertex data. Without vertex data the earlier pointer stays.
    if (vertices) {
      const bool second = stage->texgenType == TEXGEN_COORDS_SET1;
      const float* interleavedSet =
          second ? vertices->interleavedTexCoords1 : vertices->interleavedTexCoords0;
      // The interleaved block is used only if it contains the wanted set; otherwise the separate
      // array serves, with 8 bytes per pair of coordinates. The stride counts 4-byte units, so 8
      // becomes 32 bytes.
      if (vertices->interleaved && interleavedSet) {
        GLUnitTexCoordPointer(unit, interleavedSet, vertices->stride * 4);
      } else {
        GLUnitTexCoordPointer(unit, second ? vertices->texCoords1 : vertices->texCoords0, 8);
      }
    }
  }
  if (stage->texture0 != texture0) {
    texture0 = stage->texture0;
    if (!(gRenderDrawFilter & DRAW_FILTER_TEXTURES)) GLUnitBindTexture(unit, texture0);
  }
  // The combiner values are kept up to date even in a mode that ignores them, such as GL_MODULATE,
  // so that a later change to a combine mode finds them right.
  SendIfDiffers(unit, combiner, stage->combiner, GL_COMBINE_RGB_EXT);
  SendIfDiffers(unit, alphacombiner, stage->alphacombiner, GL_COMBINE_ALPHA_EXT);
  const int accepted = AcceptedSources();
  for (int i = 0; i < accepted; ++i) {
    SendIfDiffers(unit, operand[i], stage->operand[i], GLenum(GL_OPERAND0_RGB_EXT + i));
    SendIfDiffers(unit, source[i], stage->source[i], GLenum(GL_SOURCE0_RGB_EXT + i));
    SendIfDiffers(unit, alphaoperand[i], stage->alphaoperand[i], GLenum(GL_OPERAND0_ALPHA_EXT + i));
    SendIfDiffers(unit, alphasource[i], stage->alphasource[i], GLenum(GL_SOURCE0_ALPHA_EXT + i));
  }
  // Recorded this late because the sphere-map test near the top needs the type of the stage
  // before.
  texgenType = stage->texgenType;
  // At most one matrix is pushed per unit: going from one transform list to another pops, then
  // pushes; going to none only pops. Lists are compared by address, so two stages in a row that
  // share a list keep the matrix computed for the first one's time.
  if (stage->textureTransforms != textureTransforms) {
    SelectUnit();
    GLMatrixMode(GL_TEXTURE);
    if (textureTransforms) PopMatrixTracked();
    if (stage->textureTransforms) {
      PushMatrixTracked();
      stage->textureTransforms->Apply(time);
    }
    textureTransforms = stage->textureTransforms;
    // Matrix calls elsewhere in this code count on the modelview matrix being the selected one.
    GLMatrixMode(GL_MODELVIEW);
  }
}

void CRenderShaderStages::DumpInfo() const {
  // Indexed by texgenType, so the order has to follow the values of the constants. A value outside
  // the table prints no line.
  static const char* const kTexGenNames[] = {"texgenType: TEXGEN_COORDS_SET0",
                                             "texgenType: TEXGEN_COORDS_SET1",
                                             "texgenType: TEXGEN_ENVMAP"};
  CConsole::print("stageNumber: %d", stageNumber);
  CConsole::print("texture0: %d", int(texture0));
  if (texgenType >= 0 && texgenType <= 2) CConsole::print("%s", kTexGenNames[texgenType]);
  CConsole::print("mode: %s", RenderEnumName(mode));
  CConsole::print("combiner: %s", RenderEnumName(combiner));
  for (int i = 0; i < 4; ++i) {
    CConsole::print("source[%d]: %s", i, RenderEnumName(source[i]));
    CConsole::print("operand[%d]: %s", i, RenderEnumName(operand[i]));
  }
  CConsole::print("alphacombiner: %s", RenderEnumName(alphacombiner));
  for (int i = 0; i < 4; ++i) {
    CConsole::print("alphasource[%d]: %s", i, RenderEnumName(alphasource[i]));
    CConsole::print("alphaoperand[%d]: %s", i, RenderEnumName(alphaoperand[i]));
  }
  CConsole::print("data = %p", static_cast<const void*>(data));
}

// ---------------------------------------------------------------------------------------------
// Shaders

CRenderShader::CRenderShader(CIndexList* elements) : elements(elements) {
  // The state starts at the defaults, but the colour the GL holds is unknown, so the first
  // SendColor must go through.
  SetDefaults();
  ForgetColor(sentColor);
}

// Copies the plain state and shares the elements. Stages, child, alternate, stencil record, colour
// animation and next are not taken over: each shader deletes its own, and a shared pointer would
// be freed twice.
CRenderShader::CRenderShader(const CRenderShader& other) : elements(other.elements) {
  SetDefaults();
  CopyFields(other);
  ForgetColor(sentColor);
}

// The elements are not owned and stay. The shaders linked behind this one are handed to
// DeleteChain, so a shader that is to go alone has to be unlinked first.
CRenderShader::~CRenderShader() {
  delete stages;
  delete extraData;
  delete keptExtraData;
  delete child;
  delete alternate;
  delete colorAnimation;
  DeleteChain(next);
}

// ResetGLState uses these values as the record of what it sends, so a default changed here has to
// be changed there too. Pointers, the matrix and the sent colour are not touched.
void CRenderShader::SetDefaults() {
  twoSided = 0;
  backFaceCulling = 1;
  depthWrite = 1;
  colorWrite = 1;
  alphaTest = 0;
  alphaTestClampRef = 0.5f;
  cameraAttached = 0;
  billboardAxes = 0;
  lights = sDrawLights();
  lightingReference.Set(0, 0, 0);
  hasLightReference = 0;
  lightReferenceInWorld = 0;
  lightReference.Set(0, 0, 0);
  opacity = 1.0f;
  fogEnabled = 0;
  fogColor.Set(0, 0, 0, 0);
  viewSpace = 0;
  zOffset = 0;
  colorAnimationStart = 0;
  depthFunc = GL_LEQUAL;
  renderClass = RENDER_CLASS_OPAQUE;
  renderClassOverride = 0;
  sourceBlend = GL_ONE;
  destBlend = GL_ZERO;
  rgbgenType = RGBGEN_ONE;
  constantColor.Set(1, 1, 1, 1);
}

// The plain state only: owned pointers, the elements and the sent colour stay out. A new state
// field belongs here and in SetDefaults, or copies and child passes would lose it.
void CRenderShader::CopyFields(const CRenderShader& other) {
  twoSided = other.twoSided;
  backFaceCulling = other.backFaceCulling;
  depthWrite = other.depthWrite;
  colorWrite = other.colorWrite;
  alphaTest = other.alphaTest;
  alphaTestClampRef = other.alphaTestClampRef;
  cameraAttached = other.cameraAttached;
  billboardAxes = other.billboardAxes;
  lights = other.lights;
  lightingReference.Copy(other.lightingReference);
  hasLightReference = other.hasLightReference;
  lightReferenceInWorld = other.lightReferenceInWorld;
  lightReference.Copy(other.lightReference);
  opacity = other.opacity;
  fogEnabled = other.fogEnabled;
  fogColor = other.fogColor;
  viewSpace = other.viewSpace;
  zOffset = other.zOffset;
  colorAnimationStart = other.colorAnimationStart;
  depthFunc = other.depthFunc;
  renderClass = other.renderClass;
  renderClassOverride = other.renderClassOverride;
  sourceBlend = other.sourceBlend;
  destBlend = other.destBlend;
  rgbgenType = other.rgbgenType;
  constantColor = other.constantColor;
  matrix = other.matrix;
}

// Unlike the copy constructor, this works on a shader in use: its stages, child and stencil record
// stay, while the geometry is now shared with the source.
void CRenderShader::CopyState(const CRenderShader& shader) {
  CopyFields(shader);
  elements = shader.elements;
}

// Kinds 1 to 3 also stop depth writes; the others leave depthWrite as it was. An unknown kind
// keeps the factors, and the class is worked out anew in either case.
void CRenderShader::SetBlendKind(int kind) {
  switch (kind) {
    case 0: sourceBlend = GL_ONE; destBlend = GL_ZERO; break;
    case 1: sourceBlend = GL_ONE; destBlend = GL_ONE; depthWrite = 0; break;
    case 2: sourceBlend = GL_SRC_ALPHA; destBlend = GL_ONE; depthWrite = 0; break;
    case 3: sourceBlend = GL_ZERO; destBlend = GL_SRC_COLOR; depthWrite = 0; break;
    case 4:
    case 5: sourceBlend = GL_SRC_ALPHA; destBlend = GL_ONE_MINUS_SRC_ALPHA; break;
    case 6: sourceBlend = GL_SRC_ALPHA; destBlend = GL_ZERO; break;
    default: break;
  }
  UpdateRenderClass();
}

// A non-zero override wins. Otherwise the destination factor decides: with GL_ZERO the background
// does not enter the result, so kind 6 counts as opaque despite its alpha source.
void CRenderShader::UpdateRenderClass() {
  if (renderClassOverride != 0) {
    renderClass = renderClassOverride;
  } else {
    renderClass = destBlend != GL_ZERO ? RENDER_CLASS_BLENDED : RENDER_CLASS_OPAQUE;
  }
}

// Fog must fade a blended surface to no effect: an additive one to black, which adds 0, a
// multiplying one to white, which multiplies by 1. The choice reads destBlend, so the blend has to
// be set before this call.
void CRenderShader::SetFog(const float* color) {
  fogEnabled = 1;
  if (destBlend == GL_ONE) {
    fogColor.Set(0, 0, 0, 0);
  } else if (destBlend == GL_SRC_COLOR) {
    fogColor.Set(1, 1, 1, 0);
  } else {
    std::memcpy(fogColor.rgba, color, sizeof fogColor.rgba);
  }
}

void CRenderShader::SetFromMaterial(bool twoSidedFlag, bool alphaTestFlag, int kind) {
  twoSided = twoSidedFlag;
  alphaTest = alphaTestFlag;
  // Translates material kinds into the differently numbered blend kinds: 1 and 4 become additive
  // by alpha, 2 becomes ordinary alpha blending, and 0, 3 and 5 opaque. Other kinds leave blend
  // and render class untouched.
  switch (kind) {
    case 1:
    case 4: SetBlendKind(2); depthWrite = 0; break;
    case 2: SetBlendKind(4); break;
    case 0:
    case 3:
    case 5: SetBlendKind(0); break;
    default: break;
  }
}

// Takes back the record put aside by DropExtraData if there is one, so a shader whose stencil use
// goes on and off does not allocate each time.
void CRenderShader::SetExtraData(const sStencilState& stencil) {
  if (!extraData) {
    extraData = keptExtraData ? keptExtraData : new sStencilState;
    keptExtraData = nullptr;
  }
  *extraData = stencil;
}

// A null extraData means no stencil state. The record is kept as a spare, and deleted only when a
// spare exists already.
void CRenderShader::DropExtraData() {
  if (!extraData) return;
  if (keptExtraData) {
    delete extraData;
  } else {
    keptExtraData = extraData;
  }
  extraData = nullptr;
}

// Takes effect only while rgbgenType is RGBGEN_CONSTANT; ApplyState does not read it for the other
// types.
void CRenderShader::SetConstantColor(const float* color) {
  std::memcpy(constantColor.rgba, color, sizeof constantColor.rgba);
}

// Accepts a whole chain as well as a single shader, and this chain then owns it. The shader must
// not be in the chain already: the links would form a ring and the walk would not end.
void CRenderShader::AppendNext(CRenderShader* shader) {
  CRenderShader* last = this;
  while (last->next) last = last->next;
  last->next = shader;
}

// The first alternate stays and will be deleted with this shader; a later one is ignored and
// remains the caller's.
void CRenderShader::SetAlternate(CRenderShader* shader) {
  if (!alternate) alternate = shader;
}

int CRenderShader::MaxStages() {
  return gRendererCaps.textureUnits > 1 ? gRendererCaps.textureUnits : 1;
}

void CRenderShader::AddStages(CRenderShaderStages* stage) {
  if (!stage) return;
  AddStagesAt(stage);
}

// A stage's position becomes its texture unit. Once the units are full, the stage goes to the
// child, a further pass over the same geometry that counts from 0 again: with two units, the third
// stage gets unit 0 of the child and the fourth its unit 1.
void CRenderShader::AddStagesAt(CRenderShaderStages* stage) {
  if (!stages) {
    stages = stage;
    stage->stageNumber = 0;
    return;
  }
  int count = 1;
  CRenderShaderStages* last = stages;
  while (last->next) {
    last = last->next;
    ++count;
  }
  if (count < MaxStages()) {
    last->next = stage;
    stage->stageNumber = count;
    return;
  }
  // Only the first stage that spills over creates the child and picks its blend. The child copies
  // this shader's state at that moment, so later changes here do not reach it.
  if (!child) {
    child = new CRenderShader(*this);
    GLenum source = child->sourceBlend;
    GLenum destination = child->destBlend;
    const bool add = stage->combiner == GL_ADD || stage->combiner == GL_ADD_SIGNED_EXT;
    // The blend stands in for the combiner, with the framebuffer as the previous result.
    // GL_DST_COLOR with GL_SRC_COLOR adds the product twice: 0.5 over 0.6 gives 0.3 + 0.3 = 0.6.
    // The adding and modulating passes get black and white fog, as in SetFog, so that fog does not
    // count twice.
    if (stage->mode == GL_COMBINE4_NV && add) {
      source = GL_DST_COLOR;
      destination = GL_SRC_COLOR;
    } else if (stage->mode == GL_COMBINE_EXT) {
      if (add) {
        source = GL_ONE;
        destination = GL_ONE;
        child->fogColor.Set(0, 0, 0, 0);
      } else if (stage->combiner == GL_REPLACE) {
        source = GL_ONE;
        destination = GL_ZERO;
      } else if (stage->combiner == GL_MODULATE) {
        source = GL_ZERO;
        destination = GL_SRC_COLOR;
        child->fogColor.Set(1, 1, 1, 0);
      } else if (stage->combiner == GL_INTERPOLATE_EXT) {
        source = GL_SRC_ALPHA;
        destination = GL_ONE_MINUS_SRC_ALPHA;
      }
    }
    child->sourceBlend = source;
    child->destBlend = destination;
    child->UpdateRenderClass();
    // Limits the pass to the pixels whose depth the first pass left, which works because both draw
    // the same elements. ApplyState also reads this value to exempt such passes from the global
    // fog.
    child->depthFunc = GL_EQUAL;
  }
  // The blend now does the combining, so the stage just passes on its first source. This has to
  // follow the choice above, which reads the stage's former mode and combiner.
  stage->mode = GL_COMBINE_EXT;
  stage->combiner = GL_REPLACE;
  stage->next = nullptr;
  child->AddStagesAt(stage);
}

// Three FLT_MAX coordinates mean that no point is given; the centre of the geometry is then
// computed. The explicit reference is switched off either way, so SetLightReference has to come
// after this call.
void CRenderShader::ComputeLighting(const Vector& point) {
  hasLightReference = 0;
  if (point.x == FLT_MAX && point.y == FLT_MAX && point.z == FLT_MAX) {
    double sum[3] = {0, 0, 0};
    double weight = 0;
    for (CIndexList* list = elements; list; list = list->next) {
      CVertexData* data = list->vertexData;
      // Lists that draw nothing or have no vertices must not pull the centre.
      if (list->disabled || list->count <= 0 || !data || data->vertexCount <= 0) continue;
      data->ComputeCentre();
      if (!data->CentreIsSet()) continue;
      // Weighted by vertex count: a centre at x = 0 with 100 vertices and one at x = 10 with 300
      // give 3000 / 400 = 7.5.
      sum[0] += double(data->centre.x) * data->vertexCount;
      sum[1] += double(data->centre.y) * data->vertexCount;
      sum[2] += double(data->centre.z) * data->vertexCount;
      weight += data->vertexCount;
    }
    // With nothing usable the weight is 0, and the origin is taken instead of a division by zero.
    for (int k = 0; k < 3; ++k) lightingReference[k] = weight > 0 ? float(sum[k] / weight) : 0.0f;
  } else {
    lightingReference.Set(point.x, point.y, point.z);
  }
}

// An explicit reference goes before the computed one. The world flag is passed on only with it, so
// a computed point is never marked as world space.
sDepthSortPoint CRenderShader::SortPoint() const {
  const float* p = hasLightReference ? lightReference : lightingReference;
  return sDepthSortPoint{p[0], p[1], p[2], uint8_t(hasLightReference && lightReferenceInWorld)};
}

// With use off, the point and the world flag are cleared as well, whatever was passed in.
void CRenderShader::SetLightReference(bool use, bool worldSpace, const Vector& point) {
  hasLightReference = use;
  if (use) {
    lightReference.Set(point.x, point.y, point.z);
  } else {
    lightReference.Set(0, 0, 0);
  }
  lightReferenceInWorld = use && worldSpace;
}

// Sends the whole state without comparing, since the GL may have been changed elsewhere. The calls
// must match SetDefaults: lighting and both arrays off belong to RGBGEN_ONE, the 0.5 to
// alphaTestClampRef.
void CRenderShader::ResetGLState() {
  SetDefaults();
  ForgetColor(sentColor);
  GLDisable(GL_LIGHTING);
  GLDisableClientState(GL_NORMAL_ARRAY);
  GLDisableClientState(GL_COLOR_ARRAY);
  GLBlendFunc(GL_ONE, GL_ZERO);
  GLDisable(GL_BLEND);
  GLDisable(GL_ALPHA_TEST);
  GLAlphaFunc(GL_GREATER, 0.5f);
  GLEnable(GL_CULL_FACE);
  GLCullFace(true);
  GLDepthMask(GL_TRUE);
  GLDepthFunc(GL_LEQUAL);
  // The defaults write colour again: a flush ending on stencil-only shaders (shadow volumes)
  // would otherwise leave everything drawn after it invisible.
  GLColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLSetFogColor(fogColor);
  GLDisable(GL_FOG);
}

// Called on the mirror, with the shader about to be drawn. It covers colouring, blending, writes,
// culling, depth, alpha test and fog; texture stages go through their own Apply, and a shader
// without elements leaves the array pointers as they are.
void CRenderShader::ApplyState(const CRenderShader& shader, float time) {
  const CVertexData* data = shader.elements ? shader.elements->vertexData : nullptr;

  // 1. Vertex colouring.
  if (shader.rgbgenType != rgbgenType) {
    if (gRenderDrawFilter & DRAW_FILTER_LIGHTING) {
      rgbgenType = RGBGEN_ONE;
    } else {
      // First the old type's arrays and lighting are switched off, then the new type's on. From
      // one array type to the other neither happens, as both use the same client state.
      const int32_t from = rgbgenType;
      const int32_t to = shader.rgbgenType;
      if (ColorArrayType(from) && !ColorArrayType(to)) {
        GLDisableClientState(GL_COLOR_ARRAY);
        // The colour arrays leave the current colour undefined.
        ForgetColor(sentColor);
      }
      if (!ColorArrayType(from) && ColorArrayType(to)) GLEnableClientState(GL_COLOR_ARRAY);
      if (from == RGBGEN_DIFFUSE) {
        GLDisable(GL_LIGHTING);
        GLDisableClientState(GL_NORMAL_ARRAY);
      }
      if (to == RGBGEN_DIFFUSE) {
        GLEnable(GL_LIGHTING);
        GLEnableClientState(GL_NORMAL_ARRAY);
      }
      rgbgenType = to;
    }
  }

  // 2. By the current type.
  switch (rgbgenType) {
    case RGBGEN_CONSTANT: {
      float color[4];
      std::memcpy(color, shader.constantColor, sizeof color);
      if (shader.colorAnimation) {
        // The animation runs on time since its own start and gives one number that is added to all
        // four components, alpha included: 0.1 turns (0.2, 0.4, 0.6, 0.5) into (0.3, 0.5, 0.7,
        // 0.6).
        const float add = shader.colorAnimation->GetValue(time - shader.colorAnimationStart);
        for (float& c : color) c += add;
      }
      SendColor(sentColor, color);
      break;
    }
    case RGBGEN_DIFFUSE:
      if (data) {
        if (data->interleaved && data->interleavedNormals) {
          GLNormalPointer(data->interleavedNormals, data->stride * 4);
        } else {
          // Separate normals start 16 bytes apart, not the 12 that three floats fill.
          GLNormalPointer(data->normals, 16);
        }
      }
      break;
    case RGBGEN_ONE: {
      const float white[4] = {1, 1, 1, 1};
      SendColor(sentColor, white);
      break;
    }
    case RGBGEN_ZERO: {
      const float black[4] = {0, 0, 0, 1};
      SendColor(sentColor, black);
      break;
    }
    case RGBGEN_RGB_ARRAY:
    case RGBGEN_RGBA_ARRAY:
      if (data) {
        const bool rgba = rgbgenType == RGBGEN_RGBA_ARRAY;
        const void* colors = data->colors;
        // Separate RGB colours start 4 bytes apart. Interleaved strides count 4-byte units, so a
        // stride of 9 means 36 bytes.
        int strideBytes = 4;
        if (data->interleaved && data->interleavedColors) {
          colors = data->interleavedColors;
          strideBytes = data->stride * 4;
        } else if (rgba) {
          strideBytes = 0;  // tightly packed
        }
        if (rgba) {
          GLColorPointerRGBA(colors, strideBytes);
        } else {
          GLColorPointerRGB(colors, strideBytes);
        }
      }
      break;
    default:
      break;
  }

  // 3. Blending: a fading shader blends by its alpha.
  GLenum source = shader.sourceBlend;
  GLenum destination = shader.destBlend;
  // A source factor of GL_SRC_ALPHA already fades with alpha and keeps its destination, so
  // additive glows stay additive. Any other blend, opaque included, becomes ordinary alpha
  // blending while the opacity is not 1.
  if (shader.opacity != 1.0f && source != GL_SRC_ALPHA) {
    source = GL_SRC_ALPHA;
    destination = GL_ONE_MINUS_SRC_ALPHA;
  }
  // The destination alone switches blending. This has to come before the factors are recorded
  // below, or the change would no longer be seen.
  if (destination != destBlend) {
    if (destination != GL_ZERO) {
      GLEnable(GL_BLEND);
    } else {
      GLDisable(GL_BLEND);
    }
  }
  if (source != sourceBlend || destination != destBlend) {
    sourceBlend = source;
    destBlend = destination;
    GLBlendFunc(source, destination);
  }

  // 4. Writes, culling, depth function and alpha test.
  if (shader.depthWrite != depthWrite) {
    depthWrite = shader.depthWrite;
    GLDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
  }
  if (shader.colorWrite != colorWrite) {
    colorWrite = shader.colorWrite;
    const GLboolean on = colorWrite ? GL_TRUE : GL_FALSE;
    GLColorMask(on, on, on, on);
  }
  if (shader.backFaceCulling != backFaceCulling) {
    backFaceCulling = shader.backFaceCulling;
    GLCullFace(backFaceCulling != 0);
  }
  // Two-sided drawing turns culling off as a whole, so the choice made through backFaceCulling has
  // no effect until it is on again.
  if (shader.twoSided != twoSided) {
    twoSided = shader.twoSided;
    if (twoSided) {
      GLDisable(GL_CULL_FACE);
    } else {
      GLEnable(GL_CULL_FACE);
    }
  }
  if (shader.depthFunc != depthFunc) {
    depthFunc = shader.depthFunc;
    GLDepthFunc(depthFunc);
  }
  if (shader.alphaTest != alphaTest) {
    alphaTest = shader.alphaTest;
    if (alphaTest) {
      GLEnable(GL_ALPHA_TEST);
    } else {
      GLDisable(GL_ALPHA_TEST);
    }
  }

  // 5. The alpha-test reference follows the opacity.
  if (alphaTest) {
    // Scaled so that fading does not cut the surface away: at opacity 0.4 a reference of 0.5
    // becomes 0.2, and a texel of alpha 0.8, faded to 0.32, still passes. The mirror records the
    // product, not the shader's own value.
    const float reference = shader.alphaTestClampRef * shader.opacity;
    if (reference != alphaTestClampRef) {
      alphaTestClampRef = reference;
      GLAlphaFunc(GL_GREATER, reference);
    }
  }

  // 6. Fog.
  if (gGlobalFogColor.override && shader.depthFunc != GL_EQUAL) {
    sColor color;
    if (shader.destBlend == GL_ONE) {
      color.Set(0, 0, 0, 0);
    } else if (shader.destBlend == GL_SRC_COLOR) {
      color.Set(1, 1, 1, 0);
    } else {
      std::memcpy(color.rgba, gGlobalFogColor.color, sizeof color.rgba);
    }
    if (ColorsDiffer(fogColor, color)) {
      fogColor = color;
      GLSetFogColor(fogColor);
    }
    if (!fogEnabled) {
      fogEnabled = 1;
      GLEnable(GL_FOG);
    }
  } else {
    if (ColorsDiffer(fogColor, shader.fogColor)) {
      fogColor = shader.fogColor;
      GLSetFogColor(fogColor);
    }
    if (shader.fogEnabled != fogEnabled) {
      fogEnabled = shader.fogEnabled;
      if (fogEnabled) {
        GLEnable(GL_FOG);
      } else {
        GLDisable(GL_FOG);
      }
    }
  }
}

void CRenderShader::DumpInfo() const {
  // Indexed by rgbgenType, so the order has to follow the values of the constants; a value outside
  // the table prints no line.
  static const char* const kRgbGenNames[] = {
      "rgbgenType: RGBGEN_CONSTANT", "rgbgenType: RGBGEN_DIFFUSE",   "rgbgenType: RGBGEN_ONE",
      "rgbgenType: RGBGEN_ZERO",     "rgbgenType: RGBGEN_RGB_ARRAY", "rgbgenType: RGBGEN_RGBA_ARRAY"};
  CConsole::print("= shader info =");
  CConsole::print("twoSided = %d", twoSided);
  CConsole::print("backFaceCulling = %d", backFaceCulling);
  CConsole::print("alphaTest = %d", alphaTest);
  CConsole::print("alphaTestClampRef = %f", double(alphaTestClampRef));
  CConsole::print("depthWrite = %d", depthWrite);
  CConsole::print("colorWrite = %d", colorWrite);
  CConsole::print("zOffset = %f", double(zOffset));
  CConsole::print("depthFunc\t= %d", int(depthFunc));
  CConsole::print("elements = %p", static_cast<const void*>(elements));
  CConsole::print("elements->data = %p",
                  static_cast<const void*>(elements ? elements->vertexData : nullptr));
  if (rgbgenType >= 0 && rgbgenType <= 5) CConsole::print("%s", kRgbGenNames[rgbgenType]);
  // Covers the stages of this pass only; a child or alternate has to be dumped by its own call.
  for (const CRenderShaderStages* stage = stages; stage; stage = stage->next) stage->DumpInfo();
}
