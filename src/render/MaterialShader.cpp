/*
 * Translates a material description into render shaders for one geometry. Apply works on a copy
 * and has BuildRenderShader turn the shader-wide commands into flags, blending and colour; each
 * layer then goes through AddLayerStage, which builds a texture stage and passes combiner commands
 * on to SetUpCombiner. If a layer holds PASS_DETAIL, a second render shader is built without such
 * layers, and that one is returned. Numbers outside the known ranges fall back to defaults instead
 * of failing.
 */
#include "render/MaterialShader.h"

#include <algorithm>
#include <cfloat>

#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/GLContext.h"
#include "render/IndexList.h"
#include "render/RenderShader.h"
#include "render/TextureTransform.h"
#include "render/WaveFunction.h"

namespace {

// The file's factor number is the index into the table, so the order of the entries is fixed: 6
// gives GL_SRC_ALPHA, while -1 or 8 gives GL_ONE. A longer table needs the bound changed with it.
GLenum BlendFactor(int factor) {
  static const GLenum kFactors[8] = {GL_ONE,       GL_ZERO,           GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA};
  return factor >= 0 && factor < 8 ? kFactors[factor] : GL_ONE;
}

// ARG_ZERO and ARG_NONE have no case of their own; both end up as GL_ZERO.
GLenum ArgumentSource(int source) {
  switch (source) {
    case ARG_TEXTURE: return GL_TEXTURE;
    case ARG_CONSTANT: return GL_CONSTANT_EXT;
    case ARG_PRIMARY: return GL_PRIMARY_COLOR_EXT;
    case ARG_PREVIOUS: return GL_PREVIOUS_EXT;
    default: return GL_ZERO;
  }
}

GLenum ArgumentOperand(int operand) {
  switch (operand) {
    case OPERAND_ALPHA: return GL_SRC_ALPHA;
    case OPERAND_ONE_MINUS_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case OPERAND_ONE_MINUS_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_SRC_COLOR;
  }
}

CTextureValueFunction* MakeWave(const sWaveParams& wave) {
  return MakeWaveFunction(wave.kind, wave.numbers);
}

// One combiner command on a stage: the colour or the alpha half, its operation and arguments.
void SetUpCombiner(CRenderShaderStages& stage, const sPassCommand& command) {
  const bool alpha = command.kind >= PASS_REPLACE_ALPHA;
  // Alpha kinds are folded onto their colour twins by the distance between the two groups, 7:
  // PASS_ADD_ALPHA, 17, becomes PASS_ADD, 10. This holds only while both groups of the enum keep
  // the same order.
  const int operation = alpha ? command.kind - (PASS_REPLACE_ALPHA - PASS_REPLACE) : command.kind;
  GLenum* sources = alpha ? stage.alphasource : stage.source;
  GLenum* operands = alpha ? stage.alphaoperand : stage.operand;
  GLenum& combiner = alpha ? stage.alphacombiner : stage.combiner;
  // place[i]: where argument i goes; -1 drops it.
  int place[4] = {0, 1, 2, 3};
  int used = CombinerArgumentCount(command.kind);
  stage.mode = GL_COMBINE_EXT;
  switch (operation) {
    case PASS_REPLACE: combiner = GL_REPLACE; break;
    case PASS_MODULATE: combiner = GL_MODULATE; break;
    case PASS_ADD: combiner = GL_ADD; break;
    case PASS_ADD_SIGNED: combiner = GL_ADD_SIGNED_EXT; break;
    case PASS_INTERPOLATE: combiner = GL_INTERPOLATE_EXT; break;
    case PASS_ADD4:
    case PASS_ADD4_SIGNED: {
      const bool isSigned = operation == PASS_ADD4_SIGNED;
      // The four-argument forms take the best the driver offers: all four arguments with combine4,
      // three with combine3, and otherwise just the product of the first two.
      if (gRendererCaps.combinerBits & COMBINER_ENV_COMBINE4) {
        stage.mode = GL_COMBINE4_NV;
        combiner = isSigned ? GL_ADD_SIGNED_EXT : GL_ADD;
      } else if (gRendererCaps.combinerBits & COMBINER_ENV_COMBINE3) {
        // a0 x a2 + a1 in the GL's terms: the file's a0 x a1 + a2, its fourth argument dropped.
        combiner = isSigned ? GLenum(GL_MODULATE_SIGNED_ADD_ATIX) : GLenum(GL_MODULATE_ADD_ATIX);
        place[1] = 2;
        place[2] = 1;
        place[3] = -1;
      } else {
        combiner = GL_MODULATE;
        // Keeps the loop below from writing the third and fourth arguments, which GL_MODULATE does
        // not read.
        used = 2;
      }
      break;
    }
    default: return;
  }
  for (int i = 0; i < used; ++i) {
    if (place[i] < 0) continue;
    // Source and operand move together to the same place, so an argument keeps its operand when
    // the order changes.
    sources[place[i]] = ArgumentSource(command.sources[i]);
    operands[place[i]] = ArgumentOperand(command.operands[i]);
  }
}

void AddLayerStage(CRenderShader& renderShader, const CMaterialShader::Layer& layer,
                   const unsigned textures[3]) {
  // The stage shares the vertex data of the geometry's first index list; a render shader without
  // geometry gives it null.
  CVertexData* data = renderShader.elements ? renderShader.elements->vertexData : nullptr;
  auto* stage = new CRenderShaderStages(data);
  for (const sPassCommand& command : layer) {
    switch (command.kind) {
      case PASS_TEX:
        if (command.textureSource == TEX_FILE) {
          stage->texture0 = GLuint(command.glName);
        } else if (command.textureSource >= TEX_MATERIAL && command.textureSource <= TEX_ENVIRONMENT) {
          // The sources count from TEX_MATERIAL, 1, and the array from 0: TEX_LIGHTMAP, 2, reads
          // textures[1]. A source outside the range leaves the stage's texture as constructed.
          stage->texture0 = textures[command.textureSource - TEX_MATERIAL];
        }
        break;
      case PASS_TCGEN:
        stage->texgenType = command.texgen >= TEXGEN_COORDS_SET0 && command.texgen <= TEXGEN_ENVMAP
                                ? command.texgen
                                : TEXGEN_COORDS_SET0;
        break;
      case PASS_TCMOD_SCROLL:
        // Transforms are appended in the order the layer lists its commands, so reordering the
        // commands reorders the chain.
        stage->AppendNext(
            new CTextureTranslation(MakeWave(command.waves[0]), MakeWave(command.waves[1])));
        break;
      case PASS_TCMOD_ROTATE:
        stage->AppendNext(new CTextureRotation(MakeWave(command.waves[0])));
        break;
      case PASS_TCMOD_STRETCH:
        stage->AppendNext(new CTextureScale(MakeWave(command.waves[0]), MakeWave(command.waves[1])));
        break;
      default:
        // The count doubles as the test for a combiner. Without it a marker such as PASS_DETAIL
        // would reach SetUpCombiner, which switches the stage to GL_COMBINE_EXT before it looks at
        // the operation.
        if (CombinerArgumentCount(command.kind) > 0) SetUpCombiner(*stage, command);
        break;
    }
  }
  renderShader.AddStages(stage);
}

}  // namespace

// A new combiner kind must be listed here as well, or AddLayerStage passes over it without a word.
int CombinerArgumentCount(int kind) {
  switch (kind) {
    case PASS_REPLACE:
    case PASS_REPLACE_ALPHA: return 1;
    case PASS_MODULATE:
    case PASS_ADD:
    case PASS_ADD_SIGNED:
    case PASS_MODULATE_ALPHA:
    case PASS_ADD_ALPHA:
    case PASS_ADD_SIGNED_ALPHA: return 2;
    case PASS_INTERPOLATE:
    case PASS_INTERPOLATE_ALPHA: return 3;
    case PASS_ADD4:
    case PASS_ADD4_SIGNED:
    case PASS_ADD4_ALPHA:
    case PASS_ADD4_SIGNED_ALPHA: return 4;
    default: return 0;
  }
}

bool CMaterialShader::HasLayerCommand(int kind) const {
  for (const Layer& layer : layers)
    for (const sPassCommand& command : layer)
      if (command.kind == kind) return true;
  return false;
}

int CMaterialShader::RemoveLayersWithCommand(int kind) {
  const size_t before = layers.size();
  // The layers that stay keep their order, which is the order their stages are added in. One
  // matching command is enough to remove a whole layer: of four layers with one detail layer,
  // three stay and 1 is returned.
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [kind](const Layer& layer) {
                                for (const sPassCommand& command : layer)
                                  if (command.kind == kind) return true;
                                return false;
                              }),
               layers.end());
  return int(before - layers.size());
}

void CMaterialShader::BuildRenderShader(CRenderShader& renderShader, const CMaterialShader& shader,
                                        unsigned materialTexture, unsigned lightmapTexture,
                                        unsigned environmentTexture) {
  // Diffuse colour holds unless an rgbgen command follows. Commands are applied in turn, so the
  // last one to set a field wins.
  renderShader.rgbgenType = RGBGEN_DIFFUSE;
  for (const sPassCommand& command : shader.commands) {
    switch (command.kind) {
      case PASS_RGBGEN:
        renderShader.SetConstantColor(command.color);
        renderShader.rgbgenType = RGBGEN_CONSTANT;
        break;
      case PASS_RGBMOD:
        // A second rgbmod replaces the first, whose wave would otherwise leak.
        delete renderShader.colorAnimation;
        renderShader.colorAnimation = MakeWave(command.waves[0]);
        break;
      case PASS_BLENDFUNC:
        renderShader.sourceBlend = BlendFactor(command.blend[0]);
        renderShader.destBlend = BlendFactor(command.blend[1]);
        renderShader.UpdateRenderClass();
        break;
      case PASS_TWOSIDED: renderShader.twoSided = 1; break;
      case PASS_NOCOLORWRITE: renderShader.colorWrite = 0; break;
      case PASS_NODEPTHWRITE: renderShader.depthWrite = 0; break;
      case PASS_ALPHATEST: renderShader.alphaTest = 1; break;
      default: break;
    }
  }
  const unsigned textures[3] = {materialTexture, lightmapTexture, environmentTexture};
  for (const Layer& layer : shader.layers) AddLayerStage(renderShader, layer, textures);
}

CRenderShader* CMaterialShader::Apply(const CMaterialShader& shader, CIndexList* geometry,
                                      unsigned materialTexture, unsigned lightmapTexture,
                                      unsigned environmentTexture) {
  // The detail layers are cut from this copy further down; the caller's shader is const and may be
  // applied again.
  CMaterialShader copy(shader);
  auto* full = new CRenderShader(geometry);
  full->ComputeLighting(Vector(FLT_MAX, FLT_MAX, FLT_MAX));
  if (gSceneMainFeel && gSceneMainFeel->Fog_mode != 0) full->SetFog(&gSceneMainFeel->Fog_color.x);
  // Built while the copy still has its detail layers; after the removal below they could not be
  // recovered from it.
  BuildRenderShader(*full, copy, materialTexture, lightmapTexture, environmentTexture);
  if (!copy.HasLayerCommand(PASS_DETAIL)) return full;

  auto* plain = new CRenderShader(geometry);
  copy.RemoveLayersWithCommand(PASS_DETAIL);
  BuildRenderShader(*plain, copy, materialTexture, lightmapTexture, environmentTexture);
  // From here the full version has to go somewhere: it is handed to the plain one as its alternate
  // or deleted at once. The plain one is returned in both cases.
  if (gRenderingFeel && gRenderingFeel->Detail_textures) {
    plain->SetAlternate(full);
  } else {
    delete full;
  }
  return plain;
}
