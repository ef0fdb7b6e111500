// Material shaders turned into render shaders: the wave functions' values, the shader and layer
// commands on the render shader and its stages, the detail alternate, the combiner table on the
// three combiner capabilities, and the demo's shaders drawn through the render queue.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/FileSystem.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/GLContext.h"
#include "render/Image.h"
#include "render/MaterialShader.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "render/WaveFunction.h"
#include "support/FeelSandbox.h"
#include "support/GeneratedTextures.h"
#include "support/GLReadBack.h"
#include "support/QuadGeometry.h"
#include "support/RendererCapsOverride.h"
#include "support/SolidTga.h"
#include "support/TextureManagerFixture.h"

namespace {

// Follows a material shader from its text to the screen: the library parses the text, Apply turns
// the result into a render shader with a chain of stages, and the render queue draws it. The wave
// tests check the number functions that animate colours and need no shader. The apply tests
// inspect the fields of the render shader and force the combiner capabilities, so they need no
// drawing. The draw tests need the fixture's window and its texture manager in the global pointer,
// and compare the centre pixel with a product worked out by hand.
constexpr float kPi = 3.14159265f;

// One wave, the time it is asked at and the value it must give. A kind reads just as many of the
// three numbers as it needs, and the rest are 0.
struct sWaveCase {
  int kind;
  // For the periodic kinds these are the amplitude, the phase and the frequency. The second sine
  // shows that the phase is added after the time is scaled: sin(0 * 2 + pi / 2) = 1.
  float numbers[3];
  float time;
  float expected;
};

TEST(WaveFunctionTest, ValuesOfThePeriodicKinds) {
  // The saw is amplitude * (2 * fraction - 1). At 0.375 with frequency 2 the fraction is 0.75, so
  // 2 * (1.5 - 1) = 1; at -0.25 it is -0.25, so -0.5 - 1 = -1.5, below the amplitude's range.
  // Kinds outside the known ones still give an object, whose value is 0.
  const sWaveCase cases[] = {
      {WAVE_CONST, {3, 0, 0}, 100, 3},
      {WAVE_LINEAR, {1, 2, 0}, 3, 7},
      {WAVE_SIN, {2, 0, 1}, kPi / 2, 2},
      {WAVE_SIN, {1, kPi / 2, 2}, 0, 1},
      {WAVE_TRIANGLE, {1, 0, 1}, 0, 1},
      {WAVE_TRIANGLE, {1, 0, 1}, 0.25f, 0},
      {WAVE_TRIANGLE, {1, 0, 1}, 0.5f, -1},
      {WAVE_TRIANGLE, {1, 0, 1}, 0.75f, 0},
      {WAVE_SQUARE, {1, 0, 1}, 0.25f, -1},
      {WAVE_SQUARE, {1, 0, 1}, 0.75f, 1},
      {WAVE_SQUARE, {1, 0.5f, 1}, 0.25f, 1},
      {WAVE_SAW, {1, 0, 1}, 0.25f, -0.5f},
      {WAVE_SAW, {2, 0, 2}, 0.375f, 1},
      {WAVE_INVERSE_SAW, {1, 0, 1}, 0.25f, 0.5f},
      // fmod keeps the sign: a time before the phase gives a negative fraction.
      {WAVE_SAW, {1, 0, 1}, -0.25f, -1.5f},
      {99, {5, 5, 5}, 1, 0},
      {-1, {5, 5, 5}, 1, 0},
  };
  for (const sWaveCase& c : cases) {
    // MakeWaveFunction hands over a new object, which the caller has to delete.
    std::unique_ptr<CTextureValueFunction> wave(MakeWaveFunction(c.kind, c.numbers));
    EXPECT_NEAR(wave->GetValue(c.time), c.expected, 1e-5) << "kind " << c.kind << " at "
                                                           << c.time;
  }
}

// A random wave draws a new value once more than its interval has passed since the last draw and
// repeats the old value until then. The seed makes the first draw the same in each run.
TEST(WaveFunctionTest, RandomHoldsEachDrawWithinTheAmplitude) {
  RandomSetSeed(RANDOM_VISUAL, 1);
  // Amplitude 1 and an interval of 0.5 s. The middle number plays no part in what is checked here.
  const float numbers[3] = {1, 0, 0.5f};
  std::unique_ptr<CTextureValueFunction> wave(MakeWaveFunction(WAVE_RANDOM, numbers));
  EXPECT_EQ(wave->GetValue(0), 0);
  EXPECT_EQ(wave->GetValue(0.5f), 0) << "the interval must be exceeded";
  const float first = wave->GetValue(0.6f);
  // Seed 1 draws 41 first: 1 - 41 * 2 / 32767.
  EXPECT_FLOAT_EQ(first, 1.0f - 41.0f * 2.0f / 32767.0f);
  // The last draw was at 0.6, so 1.1 is the interval's end and still gives the old value; 1.2 lies
  // beyond it.
  EXPECT_EQ(wave->GetValue(1.1f), first);
  const float second = wave->GetValue(1.2f);
  EXPECT_NE(second, first);
  // Steps of 1 s exceed the interval, so each pass after the first brings a fresh draw to check
  // against the range.
  for (int i = 0; i < 2000; ++i) {
    const float v = wave->GetValue(1.2f + float(i));
    ASSERT_GE(v, -1.0f);
    ASSERT_LE(v, 1.0f);
  }
}

// ---------------------------------------------------------------------------------------------

class MaterialShaderApplyTest : public test_support::FeelSandbox {
 protected:
  // Parses a text that has to name its shader "s". The result refers into the library and stays
  // usable across several Apply calls. ASSERT cannot be used in a function that returns a value,
  // so a failed lookup is reported and the empty shader returned, which keeps the caller from
  // following a null pointer.
  CMaterialShader& Define(const std::string& text) {
    library.OpenText("t.matsh", text);
    EXPECT_TRUE(library.Parse()) << text;
    library.Close();
    CMaterialShader* shader = library.FindShader("s");
    EXPECT_NE(shader, nullptr);
    return shader ? *shader : empty;
  }
  // The caller owns the result. The texture names 11, 12 and 13 stand for $material, $lightmap and
  // $environment; they differ so that a stage's texture0 tells which of them a layer chose.
  std::unique_ptr<CRenderShader> Apply(const CMaterialShader& shader) {
    return std::unique_ptr<CRenderShader>(CMaterialShader::Apply(shader, &quad.list, 11, 12, 13));
  }
  static int StageCount(const CRenderShader& shader) {
    int n = 0;
    for (const CRenderShaderStages* s = shader.stages; s; s = s->next) ++n;
    return n;
  }

  // Four units whatever the (absent) context says, so that every layer gets a stage of its own.
  test_support::RendererCapsOverride caps{4, COMBINER_ENV_COMBINE};
  CShaderLibrary library;
  CMaterialShader empty;
  // The stages keep a pointer to this geometry's data, so it has to outlive the render shaders
  // made from it.
  test_support::QuadGeometry quad{2, 2, 4, 4};
};

TEST_F(MaterialShaderApplyTest, AShaderWithoutLayersDrawsLitWithTheDefaultBlend) {
  auto shader = Apply(Define("shader s { }"));
  EXPECT_EQ(shader->stages, nullptr);
  EXPECT_EQ(shader->rgbgenType, RGBGEN_DIFFUSE);
  // One and zero replace what is on the screen, which is why the shader counts as opaque.
  EXPECT_EQ(shader->sourceBlend, GLenum(GL_ONE));
  EXPECT_EQ(shader->destBlend, GLenum(GL_ZERO));
  EXPECT_EQ(shader->renderClass, RENDER_CLASS_OPAQUE);
  EXPECT_EQ(shader->alternate, nullptr);
}

TEST_F(MaterialShaderApplyTest, ShaderCommandsSetTheRenderShader) {
  // Four numbers after rgbgen make a constant colour. The blend function uses what is already on
  // the screen, so the shader moves from the opaque class to the blended one.
  auto shader = Apply(Define("shader s { rgbgen 1 0 0 1\n twosided\n nodepthwrite\n"
                             " nocolorwrite\n alphatest\n blendfunc dst_color one_minus_src_alpha\n"
                             " rgbmod linear 0 2 }"));
  EXPECT_EQ(shader->rgbgenType, RGBGEN_CONSTANT);
  EXPECT_FLOAT_EQ(shader->constantColor[0], 1);
  EXPECT_FLOAT_EQ(shader->constantColor[1], 0);
  EXPECT_FLOAT_EQ(shader->constantColor[2], 0);
  EXPECT_FLOAT_EQ(shader->constantColor[3], 1);
  EXPECT_EQ(shader->twoSided, 1);
  EXPECT_EQ(shader->depthWrite, 0);
  EXPECT_EQ(shader->colorWrite, 0);
  EXPECT_EQ(shader->alphaTest, 1);
  EXPECT_EQ(shader->sourceBlend, GLenum(GL_DST_COLOR));
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(shader->renderClass, RENDER_CLASS_BLENDED);
  ASSERT_NE(shader->colorAnimation, nullptr);
  // Linear from 0 with slope 2: at time 3 it gives 0 + 2 * 3 = 6.
  EXPECT_FLOAT_EQ(shader->colorAnimation->GetValue(3), 6);
}

TEST_F(MaterialShaderApplyTest, LayersBecomeStagesWithTexturesCoordinatesAndTransforms) {
  auto shader = Apply(Define(
      "shader s {\n layer { tex $lightmap\n tcgen $lightmap\n"
      " tcmodscroll const 0.25 const 0 tcmodrotate const 90 tcmodstretch const 2 const 2 }\n"
      " layer { tex $environment\n tcgen $environment\n"
      " interpolate texture color previous alpha constant one_minus_alpha }\n"
      " layer { tex $material\n replace_alpha primary one_minus_alpha } }"));
  // Three layers fit into the four units that the fixture grants, so none is merged or dropped and
  // the stages keep the order of the text.
  ASSERT_EQ(StageCount(*shader), 3);
  const CRenderShaderStages* first = shader->stages;
  EXPECT_EQ(first->texture0, 12u);
  EXPECT_EQ(first->texgenType, TEXGEN_COORDS_SET1);
  EXPECT_EQ(first->data, &quad.data);
  int transforms = 0;
  for (const CTextureTransform* t = first->textureTransforms; t; t = t->next) ++transforms;
  // One transform each for the scroll, the rotation and the stretch.
  EXPECT_EQ(transforms, 3);
  const CRenderShaderStages* second = first->next;
  EXPECT_EQ(second->texture0, 13u);
  EXPECT_EQ(second->texgenType, TEXGEN_ENVMAP);
  EXPECT_EQ(second->mode, GLenum(GL_COMBINE_EXT));
  // Interpolation takes three arguments, stored in the order written: the texture's colour at 0,
  // the previous stage's alpha at 1, and one minus the constant's alpha at 2.
  EXPECT_EQ(second->combiner, GLenum(GL_INTERPOLATE_EXT));
  EXPECT_EQ(second->source[1], GLenum(GL_PREVIOUS_EXT));
  EXPECT_EQ(second->operand[1], GLenum(GL_SRC_ALPHA));
  EXPECT_EQ(second->source[2], GLenum(GL_CONSTANT_EXT));
  EXPECT_EQ(second->operand[2], GLenum(GL_ONE_MINUS_SRC_ALPHA));
  const CRenderShaderStages* third = second->next;
  EXPECT_EQ(third->texture0, 11u);
  EXPECT_EQ(third->alphacombiner, GLenum(GL_REPLACE));
  EXPECT_EQ(third->alphasource[0], GLenum(GL_PRIMARY_COLOR_EXT));
  EXPECT_EQ(third->alphaoperand[0], GLenum(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_EQ(third->combiner, GLenum(GL_MODULATE)) << "the colour half is left alone";
}

// With detail textures on, Apply makes two render shaders: one without the detail layer and, as
// its alternate, one with both layers. Only the alternate has the scene's fog here.
TEST_F(MaterialShaderApplyTest, DetailLayersGoToTheAlternate) {
  gSceneMainFeel->Fog_mode = 1;
  gSceneMainFeel->Fog_color = Vector(0.5f, 0.25f, 0.125f, 1);
  const CMaterialShader& source = Define(
      "shader s { layer { tex $material } layer { tex $lightmap detail } }");
  gRenderingFeel->Detail_textures = 1;
  auto shader = Apply(source);
  EXPECT_EQ(StageCount(*shader), 1);
  EXPECT_EQ(shader->stages->texture0, 11u);
  EXPECT_EQ(shader->fogEnabled, 0);
  ASSERT_NE(shader->alternate, nullptr);
  const CRenderShader& full = *shader->alternate;
  EXPECT_EQ(StageCount(full), 2);
  EXPECT_EQ(full.fogEnabled, 1);
  EXPECT_FLOAT_EQ(full.fogColor[1], 0.25f);
  EXPECT_FLOAT_EQ(full.lightingReference[0], 3);
  EXPECT_FLOAT_EQ(full.lightingReference[1], 3);
  // Apply leaves its source as it was; otherwise the second call below would start from a shader
  // that has already lost its detail layer.
  EXPECT_EQ(source.layers.size(), 2u) << "the library's shader is not changed";

  // The setting is read when Apply runs, so the same source now gives a single shader: the detail
  // layer is dropped and no alternate is made.
  gRenderingFeel->Detail_textures = 0;
  auto plain = Apply(source);
  EXPECT_EQ(StageCount(*plain), 1);
  EXPECT_EQ(plain->alternate, nullptr);
}

// One source with a four-argument command for colour and another for alpha, applied under three
// sets of capabilities. With fewer capabilities the stage falls back to a combiner that takes
// fewer arguments.
TEST_F(MaterialShaderApplyTest, Add4ByTheCombinerCapabilities) {
  const CMaterialShader& source = Define(
      "shader s { layer { add4 texture color constant color primary alpha previous color\n"
      " add4_signed_alpha texture alpha constant alpha primary alpha previous alpha } }");
  {
    // Hides the fixture's member of the same name. Its block ends before the next set is made, so
    // the overrides do not pile up.
    test_support::RendererCapsOverride caps(4, COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE4);
    auto shader = Apply(source);
    const CRenderShaderStages& stage = *shader->stages;
    EXPECT_EQ(stage.mode, GLenum(GL_COMBINE4_NV));
    EXPECT_EQ(stage.combiner, GLenum(GL_ADD));
    EXPECT_EQ(stage.alphacombiner, GLenum(GL_ADD_SIGNED_EXT));
    EXPECT_EQ(stage.source[3], GLenum(GL_PREVIOUS_EXT));
    EXPECT_EQ(stage.operand[2], GLenum(GL_SRC_ALPHA));
  }
  {
    // This combiner takes three arguments and multiplies two of them, so the sum of four turns
    // into a product plus one.
    test_support::RendererCapsOverride caps(4, COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE3);
    auto shader = Apply(source);
    const CRenderShaderStages& stage = *shader->stages;
    EXPECT_EQ(stage.mode, GLenum(GL_COMBINE_EXT));
    EXPECT_EQ(stage.combiner, GLenum(GL_MODULATE_ADD_ATIX));
    EXPECT_EQ(stage.alphacombiner, GLenum(GL_MODULATE_SIGNED_ADD_ATIX));
    // a0 x a1 + a2 in the GL's order a0 x a2 + a1; the fourth argument is dropped.
    EXPECT_EQ(stage.source[0], GLenum(GL_TEXTURE));
    EXPECT_EQ(stage.source[2], GLenum(GL_CONSTANT_EXT));
    EXPECT_EQ(stage.source[1], GLenum(GL_PRIMARY_COLOR_EXT));
    EXPECT_EQ(stage.operand[1], GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(stage.source[3], GLenum(GL_ZERO)) << "the stage default stays";
  }
  {
    test_support::RendererCapsOverride caps(4, COMBINER_ENV_COMBINE);
    auto shader = Apply(source);
    const CRenderShaderStages& stage = *shader->stages;
    // Without either extension just the first two arguments are left, and they are multiplied.
    EXPECT_EQ(stage.mode, GLenum(GL_COMBINE_EXT));
    EXPECT_EQ(stage.combiner, GLenum(GL_MODULATE));
    EXPECT_EQ(stage.source[1], GLenum(GL_CONSTANT_EXT));
    // The third argument of the command is the primary colour, so finding the constant here shows
    // that it was not written: constant is the GL's own default for this source.
    EXPECT_EQ(stage.source[2], GLenum(GL_CONSTANT_EXT)) << "only two arguments are set";
  }
}

// ---------------------------------------------------------------------------------------------
// Drawn on the offscreen driver

class MaterialShaderDrawTest : public test_support::TextureManagerFixture {
 protected:
  MaterialShaderDrawTest() : TextureManagerFixture(0xFF00FF) {}

  void SetUp() override {
    TextureManagerFixture::SetUp();
    // Textures are loaded through the global pointer, so it is aimed at the fixture's manager
    // before any shader text is parsed.
    SavedManager = gTextureManager;
    gTextureManager = &Manager;
    // With both matrices at identity the quad's positions are used directly as clip coordinates.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The library is cleared while the global still points at the manager its textures came from;
  // then the pointer goes back, and the base class tears down last.
  void TearDown() override {
    gShaderLibrary.Clear();
    gTextureManager = SavedManager;
    TextureManagerFixture::TearDown();
  }

  // The colour at the window's centre after the shader was queued and flushed.
  test_support::Pixel Draw(const CMaterialShader& shader) {
    // The queue is given a bare pointer, so this owner has to live until Flush has drawn.
    // Invalidate comes before the list is added, and Sort between adding and flushing.
    std::unique_ptr<CRenderShader> drawn(CMaterialShader::Apply(shader, &quad.list, 0, 0, 0));
    gRenderQueue.Invalidate();
    gRenderQueue.AddList(drawn.get(), false);
    gRenderQueue.Sort();
    gRenderQueue.Flush(0);
    return test_support::ReadPixel(32, 32);
  }

  CTextureManager* SavedManager = nullptr;
  test_support::QuadGeometry quad;
};

TEST_F(MaterialShaderDrawTest, TheDemosTwoLayerModulateDrawsTheProductOfItsTextures) {
  // The demo's shader file is read from the source tree, so the test fails at once when the
  // variable is not set.
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  // LoadAll takes in the whole shader file, not just the shader that is drawn, so the textures for
  // water and detail are needed as well.
  ASSERT_TRUE(test_support::CopyGeneratedTextures(
      {"matsh_stone.tga", "matsh_moss.tga", "matsh_water.tga", "matsh_detail.tga"}));
  const std::filesystem::path textures = test_support::SandboxTextures();
  const std::filesystem::path globals = Sys_ResolvePath(gMainFeel->GetGlobalsDirectory());
  std::filesystem::create_directories(globals);
  std::filesystem::copy_file(std::filesystem::path(source) / "data" / "globals" /
                                 "ferrymans_toll.matsh",
                             globals / "ferrymans_toll.matsh");
  // Anything printed while loading, such as a complaint about a command or a texture, fails the
  // test.
  testing::internal::CaptureStdout();
  gShaderLibrary.LoadAll();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(gShaderLibrary.FindShader("tshd_water"), nullptr);
  ASSERT_NE(gShaderLibrary.FindShader("stone_detail"), nullptr);
  const CMaterialShader* moss = gShaderLibrary.FindShader("stone_moss");
  ASSERT_NE(moss, nullptr);
  ASSERT_EQ(moss->layers.size(), 2u);
  // A name above 0 shows that loading the library has already created the layer's texture.
  EXPECT_GT(moss->layers[0][0].glName, 0);

  const test_support::Pixel stone = test_support::FirstPixel(textures / "matsh_stone.tga");
  const test_support::Pixel mossColour = test_support::FirstPixel(textures / "matsh_moss.tga");
  test_support::Pixel product;
  // Modulating multiplies the channels as fractions of 255: 128 and 128 give 16384 / 255 = 64. The
  // division cuts off the rest, so the comparison allows a small difference.
  for (int i = 0; i < 3; ++i) product[size_t(i)] = stone[size_t(i)] * mossColour[size_t(i)] / 255;
  EXPECT_TRUE(test_support::PixelNear(Draw(*moss), product));
}

TEST_F(MaterialShaderDrawTest, Add4OnTheAtixCombinerAddsTheThirdArgument) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_OBJECT) + "half.tga", 4, 4,
                              0x808080);
  // The context's own number of units is kept because this shader is really drawn; only the
  // combiner choice is forced.
  test_support::RendererCapsOverride caps(gRendererCaps.textureUnits,
                                          COMBINER_ENV_COMBINE | COMBINER_ENV_COMBINE3);
  // The texture is named twice, so its colour is squared, and the primary colour set by rgbgen is
  // the argument added. The fourth argument is zero, so dropping it does not change the sum.
  gShaderLibrary.OpenText("t", "shader s { rgbgen 0.25 0.5 0 1\n"
                               " layer { tex \"half.tga\"\n"
                               " add4 texture color texture color primary color zero color } }");
  ASSERT_TRUE(gShaderLibrary.Parse());
  gShaderLibrary.Close();
  // 128/255 squared plus the primary colour: (0.252 + 0.25, 0.252 + 0.5, 0.252 + 0).
  const test_support::Pixel expected = {128, 192, 64};
  // In bytes: 0.502 * 255 = 128, 0.752 * 255 = 192 and 0.252 * 255 = 64, rounded.
  EXPECT_TRUE(test_support::PixelNear(Draw(*gShaderLibrary.FindShader("s")), expected));
}

}  // namespace
