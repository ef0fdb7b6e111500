// Fading an object's shaders: the class they move to, the common reference point and the
// combiner's constant alpha, and what clearing the fade leaves alone.
#include <gtest/gtest.h>


#include "render/RenderShader.h"
#include "render/RenderShaderList.h"

namespace {

// A shader with two stages, so that the fade goes through the second.
CRenderShader* StagedShader() {
  // The stages are linked by hand, without vertex data or geometry. The fade only rewrites fields,
  // so nothing here needs a GL context.
  auto* shader = new CRenderShader();
  shader->stages = new CRenderShaderStages();
  shader->stages->next = new CRenderShaderStages();
  return shader;
}

TEST(RenderShaderListTest, FadeMovesAChainIntoTheFadedClassAroundTheFirstsPoint) {
  CRenderShaderList list;
  list.firstChain = StagedShader();
  list.firstChain->ComputeLighting(Vector(10, 20, 30, 1));
  list.firstChain->AppendNext(StagedShader());
  CRenderShader* blended = list.firstChain->next;
  // Blending is set before the fade because the fade looks at it to choose which alpha source
  // becomes the constant.
  blended->SetBlendKind(4);
  blended->ComputeLighting(Vector(-5, 0, 0, 1));

  list.SetFade(0.5f);
  EXPECT_EQ(list.isFaded, 1);
  // The opaque shader is raised to class 4 and the blended one ends there too, so the whole object
  // is sorted among the blended classes.
  for (CRenderShader* shader = list.firstChain; shader; shader = shader->next) {
    EXPECT_EQ(shader->renderClass, 4);
    EXPECT_FLOAT_EQ(shader->opacity, 0.5f);
    EXPECT_FLOAT_EQ(shader->stages->next->constantColor[3], 0.5f);
    EXPECT_FLOAT_EQ(shader->stages->constantColor[3], 0.0f) << "the first stage is left alone";
  }
  EXPECT_EQ(list.firstChain->hasLightReference, 0) << "the first keeps its own point";
  EXPECT_EQ(blended->hasLightReference, 1);
  EXPECT_EQ(blended->lightReferenceInWorld, 0);
  // The first shader's x of 10 replaces the blended one's own -5. With a common point the parts of
  // one object get the same depth and are not sorted apart.
  EXPECT_FLOAT_EQ(blended->lightReference[0], 10);
  EXPECT_FLOAT_EQ(blended->lightReference[2], 30);
  // Opaque without alpha test fades through source 0, blended through source 1.
  EXPECT_EQ(list.firstChain->stages->next->alphasource[0], GLenum(GL_CONSTANT_EXT));
  EXPECT_EQ(list.firstChain->stages->next->alphasource[1], GLenum(GL_PREVIOUS_EXT));
  EXPECT_EQ(blended->stages->next->alphasource[0], GLenum(GL_TEXTURE));
  EXPECT_EQ(blended->stages->next->alphasource[1], GLenum(GL_CONSTANT_EXT));
}

TEST(RenderShaderListTest, AlphaTestedShaderFadesThroughTheSecondSourceOfItsOnlyStage) {
  CRenderShaderList list;
  list.firstChain = new CRenderShader();
  // Alpha testing alone, without blending, is enough to send the fade through source 1. With no
  // second stage, the only one carries the constant.
  list.firstChain->alphaTest = 1;
  list.firstChain->stages = new CRenderShaderStages();
  list.SetFade(0.25f);
  EXPECT_EQ(list.firstChain->stages->alphasource[1], GLenum(GL_CONSTANT_EXT));
  EXPECT_FLOAT_EQ(list.firstChain->stages->constantColor[3], 0.25f);
}

// A plain modulating stage ignores the combiner's sources: the fade turns it into the combiner's
// modulation, or its constant alpha would never reach the blend and the object stay opaque.
TEST(RenderShaderListTest, AModulatingFadeStageBecomesTheCombinersModulation) {
  CRenderShaderList list;
  list.firstChain = new CRenderShader();
  list.firstChain->stages = new CRenderShaderStages();
  // Guards the premise: if new stages did not start as plain modulation, the conversion checked
  // below would prove nothing.
  ASSERT_EQ(list.firstChain->stages->mode, GLenum(GL_MODULATE));
  list.SetFade(0.5f);
  const CRenderShaderStages& stage = *list.firstChain->stages;
  EXPECT_EQ(stage.mode, GLenum(GL_COMBINE_EXT));
  EXPECT_EQ(stage.combiner, GLenum(GL_MODULATE));
  EXPECT_EQ(stage.alphacombiner, GLenum(GL_MODULATE));
  // Colour stays texture times previous, as plain modulation gives it. Only the alpha changes,
  // with the constant 0.5 as its first factor.
  EXPECT_EQ(stage.source[0], GLenum(GL_TEXTURE));
  EXPECT_EQ(stage.source[1], GLenum(GL_PREVIOUS_EXT));
  EXPECT_EQ(stage.alphasource[0], GLenum(GL_CONSTANT_EXT));

  // A stage that already combines keeps its own function.
  CRenderShaderList combined;
  combined.firstChain = new CRenderShader();
  combined.firstChain->stages = new CRenderShaderStages();
  combined.firstChain->stages->mode = GL_COMBINE_EXT;
  combined.firstChain->stages->combiner = GL_REPLACE;
  combined.SetFade(0.5f);
  EXPECT_EQ(combined.firstChain->stages->combiner, GLenum(GL_REPLACE));
}

TEST(RenderShaderListTest, HigherOverrideKeepsItsClassAndAShaderWithoutStagesStillFades) {
  CRenderShaderList list;
  list.firstChain = new CRenderShader();
  // The class after a fade is the larger of the override and 4: 5 stays 5, while the 3 below is
  // raised to 4. Without stages there is no constant alpha to set, so the opacity alone carries
  // the fade.
  list.firstChain->renderClassOverride = 5;
  list.firstChain->UpdateRenderClass();
  list.firstChain->AppendNext(new CRenderShader());
  list.firstChain->next->renderClassOverride = 3;
  list.SetFade(0.5f);
  EXPECT_EQ(list.firstChain->renderClass, 5);
  EXPECT_EQ(list.firstChain->next->renderClass, 4);
  EXPECT_FLOAT_EQ(list.firstChain->next->opacity, 0.5f);
}

TEST(RenderShaderListTest, ClearFadeRestoresTheFirstChainOnly) {
  CRenderShaderList list;
  list.firstChain = StagedShader();
  list.firstChain->AppendNext(StagedShader());
  list.secondChain = StagedShader();
  // This shader has a point of its own, yet it is given the reference all the same. In the first
  // chain, the leading shader is exempt.
  list.secondChain->ComputeLighting(Vector(1, 1, 1, 1));
  list.SetFade(0.5f);
  EXPECT_EQ(list.secondChain->hasLightReference, 1) << "every second-chain shader takes the point";

  list.ClearFade();
  EXPECT_EQ(list.isFaded, 0);
  // Opaque shaders without an override return to class 2, and source 0 goes back to the previous
  // stage's alpha. The constant alpha becomes 1, not the 0 a new stage starts with.
  for (CRenderShader* shader = list.firstChain; shader; shader = shader->next) {
    EXPECT_FLOAT_EQ(shader->opacity, 1.0f);
    EXPECT_EQ(shader->renderClass, 2);
    EXPECT_EQ(shader->hasLightReference, 0);
    EXPECT_EQ(shader->stages->next->alphasource[0], GLenum(GL_PREVIOUS_EXT));
    EXPECT_FLOAT_EQ(shader->stages->next->constantColor[3], 1.0f);
  }
  // The second chain keeps its faded opacity, class and constant after the clear, although the
  // list no longer counts as faded.
  EXPECT_FLOAT_EQ(list.secondChain->opacity, 0.5f);
  EXPECT_EQ(list.secondChain->renderClass, 4);
  EXPECT_FLOAT_EQ(list.secondChain->stages->next->constantColor[3], 0.5f);
}

TEST(RenderShaderListTest, FadeOfAnEmptyListOnlyMarksIt) {
  CRenderShaderList list;
  // Both chains are null, so there is no first shader to take the reference point from. The call
  // has to cope with that and still set the mark.
  list.SetFade(0.5f);
  EXPECT_EQ(list.isFaded, 1);
}

TEST(RenderShaderListTest, BlendFactorsByKind) {
  const GLenum expected[] = {GL_ONE,       GL_ZERO,      GL_SRC_COLOR,
                             GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(BlendFactorFromKind(kind), expected[kind]);
  // 8 and -1 are the nearest values outside the table on either side, and both give GL_ZERO
  // instead of reading past it.
  EXPECT_EQ(BlendFactorFromKind(8), GLenum(GL_ZERO));
  EXPECT_EQ(BlendFactorFromKind(-1), GLenum(GL_ZERO));
}

}  // namespace
