// Render shaders: one piece of geometry (a chain of index lists over one vertex data set) with
// every piece of fixed-function GL state it needs, and its texture-combiner stages, one per
// texture unit. During a render-queue flush a current-state shader and one current stage per
// unit mirror what the GL holds, and each queued shader is applied as a difference against them,
// colours within Vector::Epsilon counting as equal. Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "render/DynamicLight.h"
#include "render/RenderState.h"
#include "render/WaveFunction.h"
#include "world/math/MathTypes.h"

class CIndexList;
class CVertexData;
struct sStencilState;

// The ATIX combine3 operations (the ATI successor has the same values).
#ifndef GL_MODULATE_ADD_ATIX
#define GL_MODULATE_ADD_ATIX 0x8744
#define GL_MODULATE_SIGNED_ADD_ATIX 0x8745
#define GL_MODULATE_SUBTRACT_ATIX 0x8746
#endif
#ifndef GL_COMBINE4_NV
#define GL_COMBINE4_NV 0x8503
#endif

// ---------------------------------------------------------------------------------------------
// The draw-filter word as the renderer sees it: the application pushes its debug word down, and
// a set bit switches that part of the drawing off.

enum : int32_t {
  DRAW_FILTER_TEXTURES = 2,    // texture stages bind their textures while clear
  DRAW_FILTER_PARTICLES = 2,   // particle systems show while clear (the same debug bit)
  DRAW_FILTER_OBJECTS = 4,     // the world pass draws no object while set
  DRAW_FILTER_LIGHTING = 8,    // vertex colours and lighting work while clear
  DRAW_FILTER_EFFECTS = 8,     // combat effects draw their elements while clear (the same bit)
  DRAW_FILTER_STENCIL = 0x10,  // per-object stencil applies while clear
  DRAW_FILTER_QUEUE = 0x20,    // the render queue draws nothing (and still empties) while set
};

extern int32_t gRenderDrawFilter;

// ---------------------------------------------------------------------------------------------

enum eRgbGen : int32_t {
  RGBGEN_CONSTANT = 0,     // the constant colour, animated when a colour animation exists
  RGBGEN_DIFFUSE = 1,      // GL lighting with the vertex normals
  RGBGEN_ONE = 2,          // white
  RGBGEN_ZERO = 3,         // black
  RGBGEN_RGB_ARRAY = 4,    // per-vertex colours, 3 bytes read
  RGBGEN_RGBA_ARRAY = 5,   // per-vertex colours, 4 bytes read
};

enum eTexGen : int32_t {
  TEXGEN_COORDS_SET0 = 0,
  TEXGEN_COORDS_SET1 = 1,
  TEXGEN_ENVMAP = 2,  // sphere-map generation
};

// The draw order of the render queue: classes 0 to 7 in ascending order, 4 and 5 depth-sorted far
// to near. Unless overridden, an opaque shader is class 2 and a blended one class 5.
enum eRenderClass : int32_t {
  RENDER_CLASS_OPAQUE = 2,
  RENDER_CLASS_FADED = 4,
  RENDER_CLASS_BLENDED = 5,
  RENDER_CLASS_COUNT = 8,
};

// A texture transform multiplies itself onto the texture matrix; transforms chain.
// Each transform owns the rest of its chain and hands the time on to it after its own matrix
// operation, so a chain multiplies its matrices in chain order.
class CTextureTransform {
 public:
  CTextureTransform() = default;
  // Destroys the rest of the chain too.
  virtual ~CTextureTransform();
  CTextureTransform(const CTextureTransform&) = delete;
  CTextureTransform& operator=(const CTextureTransform&) = delete;
  // This transform and the rest of the chain onto the current matrix; the base does nothing.
  virtual void Apply(float time) {}
  CTextureTransform* next = nullptr;
};

// A colour animation's value at a time in seconds, added to all four components of the constant
// colour: any value function of time.
using CColorAnimation = CTextureValueFunction;

// The global fog colour that the game cameras switch on under water.
// The point a shader is depth-sorted by: in the space of its vertex data, or in world space
// (then its distances count a thousandth).
struct sDepthSortPoint {
  float x, y, z;
  uint8_t worldSpace;
};

struct sGlobalFogColor {
  uint8_t override = 0;
  float color[4] = {1, 1, 1, 1};
};
extern sGlobalFogColor gGlobalFogColor;
void SetGlobalFogColor(const float* color);
void ClearGlobalFogColor();

// The R_* name of a texture-environment value; "" for a value outside the table.
const char* RenderEnumName(GLenum value);

// True when a component of the two colours lies outside the open Vector::Epsilon interval around
// the other's.
bool ColorsDiffer(const float* a, const float* b);

// ---------------------------------------------------------------------------------------------

class CRenderShaderStages {
 public:
  explicit CRenderShaderStages(CVertexData* data = nullptr);
  // Destroys the texture-transform chain and the next stage.
  virtual ~CRenderShaderStages();
  CRenderShaderStages(const CRenderShaderStages&) = delete;
  CRenderShaderStages& operator=(const CRenderShaderStages&) = delete;

  // The defaults; the texture-transform chain is forgotten, not destroyed.
  void SetDefaults();
  void AppendNext(CTextureTransform* transform);
  // Texture x primary colour + constant (NV combine4) or texture x constant + primary (ATIX);
  // without either, mode and combiner stay.
  void SetAddConstantColor(const float* color);
  // On a current stage: the unit back to the defaults in the GL.
  void Reset();
  // On a current stage: the unit set up for the stage (none: the unit off), sending only what
  // differs.
  void Apply(const CRenderShaderStages* stage, float time);
  void DumpInfo() const;

  // Combiner sources 0 and 1 always; 2 with the ATIX or NV combiner; 3 with the NV one.
  static int AcceptedSources();

  uint8_t enabled;
  int32_t stageNumber;
  GLuint texture0;
  int32_t texgenType;
  CTextureTransform* textureTransforms;
  sColor constantColor;
  GLenum mode;
  GLenum combiner;
  GLenum source[4];
  GLenum operand[4];
  GLenum alphacombiner;
  GLenum alphasource[4];
  GLenum alphaoperand[4];
  CRenderShaderStages* next = nullptr;
  CVertexData* data;

 private:
  void SelectUnit() const;
  void SendCombiners(int accepted) const;
  uint8_t coordArrayOn = 0;  // current stages: the unit's texture-coordinate array is on
};

class CRenderShader {
 public:
  explicit CRenderShader(CIndexList* elements = nullptr);
  // Copies every state field and the light state; shares the index lists and the own matrix;
  // starts with no colour animation, stages, extra record, next, child or alternate.
  CRenderShader(const CRenderShader& other);
  CRenderShader& operator=(const CRenderShader&) = delete;
  // Destroys the stages, extra record, child pass, alternate, next shader and colour animation.
  virtual ~CRenderShader();

  void SetDefaults();
  void SetBlendKind(int kind);
  void UpdateRenderClass();
  void SetFog(const float* color);
  // By a mesh material's two flags and kind (1 and 4 additive, 2 blended, 0, 3 and 5 opaque).
  void SetFromMaterial(bool twoSidedFlag, bool alphaTestFlag, int kind);
  // By any material record with those three fields (a mesh material above all): the renderer
  // sees no material type of its own.
  template <typename Material>
  void SetFromMaterial(const Material& material) {
    SetFromMaterial(material.twoSided, material.alphaTest, material.shaderKind);
  }
  // Copies the stencil record into the shader's own, reusing the one a DropExtraData kept.
  void SetExtraData(const sStencilState& stencil);
  // No stencil record any more; its memory stays with the shader for the next SetExtraData, so a
  // pool shader that gets one every frame allocates it once.
  void DropExtraData();
  void SetConstantColor(const float* color);
  void AppendNext(CRenderShader* shader);
  void SetAlternate(CRenderShader* shader);
  void AddStages(CRenderShaderStages* stage);
  // (FLT_MAX, FLT_MAX, FLT_MAX) takes the weighted mean of the index lists' vertex centres.
  void ComputeLighting(const Vector& point);
  void SetLightReference(bool use, bool worldSpace, const Vector& point);
  // The sort point: the explicit light reference point when set, else the lighting reference.
  sDepthSortPoint SortPoint() const;
  void CopyState(const CRenderShader& shader);

  // On the current-state shader of a flush.
  void ResetGLState();
  void ApplyState(const CRenderShader& shader, float time);

  void DumpInfo() const;

  static int MaxStages();  // the texture units, at least one

  uint8_t twoSided;
  uint8_t backFaceCulling;
  uint8_t depthWrite;
  uint8_t colorWrite;
  uint8_t alphaTest;
  float alphaTestClampRef;
  uint8_t cameraAttached;
  int32_t billboardAxes;  // bit 1 x, 2 y, 4 z
  sDrawLights lights;
  sVector3 lightingReference;
  uint8_t hasLightReference;
  uint8_t lightReferenceInWorld;
  sVector3 lightReference;
  float opacity;
  uint8_t fogEnabled;
  sColor fogColor;
  uint8_t viewSpace;
  float zOffset;
  float colorAnimationStart;
  GLenum depthFunc;
  int32_t renderClass;
  int32_t renderClassOverride;
  GLenum sourceBlend;
  GLenum destBlend;
  int32_t rgbgenType;
  sColor constantColor;
  CColorAnimation* colorAnimation = nullptr;
  CRenderShaderStages* stages = nullptr;
  sStencilState* extraData = nullptr;
  CRenderShader* next = nullptr;
  CRenderShader* child = nullptr;
  CRenderShader* alternate = nullptr;
  CIndexList* elements;
  const Matrix* matrix = nullptr;

 private:
  void CopyFields(const CRenderShader& other);
  void AddStagesAt(CRenderShaderStages* stage);
  sColor sentColor;  // current-state shader: the colour last sent (NaN: unknown)
  sStencilState* keptExtraData = nullptr;  // owned: the dropped record, kept for reuse
};
