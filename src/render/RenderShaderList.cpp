/*
 * Fades an object's shaders in place and takes the fade back. SetFade reads one sort point from
 * the head of the first chain, then puts both chains through FadeShader, which sets the opacity,
 * the class and one stage's constant alpha. ClearFade finds that stage and alpha source again
 * through the same two helpers, so the stages, destBlend and alphaTest must not change between the
 * two calls.
 */
#include "render/RenderShaderList.h"

#include <GL/glext.h>

#include "render/RenderShader.h"

namespace {

// The stage that carries the fade: the second when there is one, else the first.
CRenderShaderStages* FadeStage(CRenderShader* shader) {
  CRenderShaderStages* stage = shader->stages;
  return stage && stage->next ? stage->next : stage;
}

// Source 0 gives way to the constant when the blend drops the destination and no alpha test runs;
// otherwise source 1 does, so that source 0's alpha still counts.
int FadeAlphaSource(const CRenderShader* shader) {
  return shader->destBlend == GL_ZERO && !shader->alphaTest ? 0 : 1;
}

void FadeShader(CRenderShader* shader, float alpha) {
  shader->opacity = alpha;
  // Only an override above 4 wins: 5 stays 5, while 2 becomes 4.
  shader->renderClass =
      shader->renderClassOverride > RENDER_CLASS_FADED ? shader->renderClassOverride
                                                       : int32_t(RENDER_CLASS_FADED);
  if (CRenderShaderStages* stage = FadeStage(shader)) {
    // A plain modulating stage never reads the combiner's sources: it becomes the combiner's
    // modulation of the same two inputs, which draws the same colour, so that the constant alpha
    // reaches the blend.
    if (stage->mode == GL_MODULATE) {
      stage->mode = GL_COMBINE_EXT;
      stage->combiner = stage->alphacombiner = GL_MODULATE;
    }
    stage->alphasource[FadeAlphaSource(shader)] = GL_CONSTANT_EXT;
    stage->constantColor[0] = stage->constantColor[1] = stage->constantColor[2] = 0;
    stage->constantColor[3] = alpha;
  }
}

}  // namespace

CRenderShaderList::~CRenderShaderList() {
  // Deleting a head destroys its whole chain, so no shader may be in both.
  delete firstChain;
  delete secondChain;
}

void CRenderShaderList::SetFade(float alpha) {
  isFaded = 1;
  Vector point(0, 0, 0, 1);
  bool worldSpace = false;
  if (const CRenderShader* first = firstChain) {
    const sDepthSortPoint sort = first->SortPoint();
    point = Vector(sort.x, sort.y, sort.z, 1);
    worldSpace = sort.worldSpace != 0;
  }
  for (CRenderShader* shader = firstChain; shader; shader = shader->next) {
    FadeShader(shader, alpha);
    // The head is skipped because its own sort point is the one being shared.
    if (shader != firstChain) shader->SetLightReference(true, worldSpace, point);
  }
  for (CRenderShader* shader = secondChain; shader; shader = shader->next) {
    FadeShader(shader, alpha);
    shader->SetLightReference(true, worldSpace, point);
  }
}

void CRenderShaderList::ClearFade() {
  isFaded = 0;
  for (CRenderShader* shader = firstChain; shader; shader = shader->next) {
    shader->opacity = 1;
    shader->UpdateRenderClass();
    shader->SetLightReference(false, false, Vector(0, 0, 0, 1));
    // A stage that the fade moved from GL_MODULATE to the combiner stays there; its alpha source
    // and constant are what change back.
    if (CRenderShaderStages* stage = FadeStage(shader)) {
      stage->alphasource[FadeAlphaSource(shader)] = GL_PREVIOUS_EXT;
      stage->constantColor[0] = stage->constantColor[1] = stage->constantColor[2] = 0;
      stage->constantColor[3] = 1;
    }
  }
}

GLenum BlendFactorFromKind(int32_t kind) {
  static const GLenum kFactors[] = {GL_ONE,       GL_ZERO,      GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  return kind >= 0 && kind < 8 ? kFactors[kind] : GLenum(GL_ZERO);
}
