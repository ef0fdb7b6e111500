// OpenGL context slots, extension detection and the information texts, on the offscreen driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "render/Camera.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "support/GLTestWindow.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The parts that need no GL

TEST(GLExtensionList, MatchesWholeWordsOnly) {
  struct Case {
    const char* list;
    const char* name;
    bool present;
  };
  const Case cases[] = {
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_EXT_bgra", true},
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_ARB_multitexture", true},  // last word
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_EXT_bgr", false},          // a prefix only
      {"GL_EXT_bgra GL_ARB_multitexture", "EXT_bgra", false},            // a suffix only
      {"XGL_EXT_bgra GL_EXT_bgra_x GL_EXT_bgra", "GL_EXT_bgra", true},   // search goes on
      {"GL_EXT_bgra_x", "GL_EXT_bgra", false},
      {"GL_EXT_bgra GL_ARB_multitexture ", "GL_ARB_multitexture", true},  // trailing blank
      {"GL_EXT_bgra GL_ARB_multitexture", "GL_EXT_bgra GL_ARB_multitexture", false},  // blank
      {"GL_EXT_bgra GL_ARB_multitexture", " GL_EXT_bgra", false},
      {"GL_EXT_bgra GL_ARB_multitexture", "", false},
      {"", "GL_EXT_bgra", false},
      {nullptr, "GL_EXT_bgra", false},
      {"GL_EXT_bgra", nullptr, false},
  };
  // The table includes null on either side, so the failure message replaces a null pointer before
  // streaming it.
  for (const Case& c : cases) {
    EXPECT_EQ(GLExtensionInList(c.list, c.name), c.present)
        << "list '" << (c.list ? c.list : "(null)") << "' name '" << (c.name ? c.name : "(null)")
        << "'";
  }
}

TEST(GLRendererInfoText, BreaksEveryThirdBlankOfTheExtensionPart) {
  char buffer[256];
  GLFormatRendererInfo(buffer, sizeof buffer, "1.2.1", "Vendor Inc.", "Fast Card",
                       "A B C D E F G");
  // Only blanks from "Extensions:" on are counted. Those after the colon and after A stay, the
  // third, after B, becomes a line break, and the count starts again: C D E, then F G. Blanks in
  // the vendor and card names do not count.
  EXPECT_STREQ(buffer,
               "Renderer\nOpenGL 1.2.1 on Vendor Inc. Fast Card\n"
               "Extensions: A B\nC D E\nF G\n");
}

TEST(GLRendererInfoText, IsCutAtTheBufferEndAndAlwaysTerminated) {
  const std::string names = "GL_one GL_two GL_three GL_four GL_five GL_six GL_seven";
  char full[512];
  GLFormatRendererInfo(full, sizeof full, "2.0", "V", "R", names.c_str());
  const std::string expected = full;
  // Makes sure that the reference text itself was not cut, since every shorter result is compared
  // with it.
  ASSERT_LT(expected.size(), sizeof full - 1);

  // Every cut, through the header and through the extension part, is a prefix of the whole
  // text with the same line breaks.
  for (size_t size = 1; size <= expected.size() + 4; ++size) {
    // Eight spare bytes filled with x follow the size that is passed on, so a write past the end
    // shows up at buffer[size].
    std::vector<char> buffer(size + 8, 'x');
    GLFormatRendererInfo(buffer.data(), size, "2.0", "V", "R", names.c_str());
    // One byte is reserved for the terminator. A size of 1 therefore keeps no text at all, and
    // sizes above the full length keep everything.
    const size_t kept = std::min(expected.size(), size - 1);
    ASSERT_EQ(buffer[kept], '\0') << "size " << size;
    EXPECT_EQ(std::string(buffer.data()), expected.substr(0, kept)) << "size " << size;
    EXPECT_EQ(buffer[size], 'x') << "wrote past the buffer, size " << size;
  }
}

TEST(GLExtensionParsing, SetsFlagsAndCapabilityBitsFromTheString) {
  struct Case {
    const char* extensions;
    bool s3tc;
    int32_t combinerBits;
    bool bgra;
  };
  // The combiner names set separate bits that add up: the three names of the third case give 7.
  // The ATIX spelling alone gives 2. GL_EXT_texture_env_combine3 sets nothing, although a known
  // name is its prefix.
  const Case cases[] = {
      // S3TC counts only together with the generic compressed-texture extension.
      {"GL_EXT_texture_compression_s3tc GL_EXT_bgra", false, 0, true},
      {"GL_ARB_texture_compression GL_EXT_texture_compression_s3tc", true, 0, false},
      {"GL_EXT_texture_env_combine GL_ATI_texture_env_combine3 GL_NV_texture_env_combine4", false,
       7, false},
      {"GL_ATIX_texture_env_combine3", false, 2, false},
      {"GL_EXT_bgr GL_EXT_texture_env_combine3", false, 0, false},
  };
  for (const Case& c : cases) {
    sGLExtensions flags{};
    sRendererCaps caps{};
    // Marker values: they must come through the parse unchanged.
    caps.textureUnits = 4;
    caps.maxLights = 8;
    GLParseExtensions(c.extensions, "1.1", flags, caps);
    SCOPED_TRACE(c.extensions);
    EXPECT_EQ(flags.textureCompressionS3TC, c.s3tc);
    EXPECT_EQ(caps.hasS3TC != 0, c.s3tc);
    EXPECT_EQ(caps.combinerBits, c.combinerBits);
    EXPECT_EQ(caps.hasBGRA != 0, c.bgra);
    // What needs the GL is left to the caller.
    EXPECT_EQ(caps.textureUnits, 4);
    EXPECT_EQ(caps.maxLights, 8);
  }
}

TEST(GLExtensionParsing, ClearsWhatTheNewStringLacksAndNeverSetsAbsentCapabilities) {
  sGLExtensions flags{};
  sRendererCaps caps{};
  GLParseExtensions(
      "GL_ARB_multitexture GL_EXT_bgra GL_ARB_texture_compression GL_EXT_texture_compression_s3tc "
      "GL_EXT_texture_env_combine GL_NV_register_combiners GL_NV_vertex_array_range GL_NV_fence "
      "GL_ATI_vertex_array_object GL_NV_texgen_emboss",
      "1.2.1 Driver", flags, caps);
  EXPECT_TRUE(flags.version12);
  EXPECT_TRUE(flags.multitexture);
  // All five names are in the string, yet their flags stay false, so no caller takes a path that
  // relies on them.
  EXPECT_FALSE(flags.registerCombiners);
  EXPECT_FALSE(flags.vertexArrayRange);
  EXPECT_FALSE(flags.fence);
  EXPECT_FALSE(flags.vertexArrayObject);
  EXPECT_FALSE(flags.texgenEmboss);

  // The same two records are passed again, so anything left from the first string would show. The
  // version counts by its start: the 1.2 at the end of this text does not set the flag.
  GLParseExtensions("", "4.5 (Compatibility Profile) 1.2", flags, caps);
  EXPECT_FALSE(flags.version12);
  EXPECT_FALSE(flags.multitexture);
  EXPECT_FALSE(flags.textureCompressionS3TC);
  EXPECT_EQ(caps.hasBGRA, 0);
  EXPECT_EQ(caps.hasS3TC, 0);
  EXPECT_EQ(caps.combinerBits, 0);
}

// ---------------------------------------------------------------------------------------------
// A window whose procedure creates and deletes its context as the engine's main window does

std::vector<std::string> gLogLines;

// The log handler is a plain function pointer and cannot carry state, so the lines go into a
// global. A null text is stored as an empty line.
void CaptureLog(int kind, const char* text) { gLogLines.push_back(text ? text : ""); }

bool LogContains(const std::string& part) {
  for (const std::string& line : gLogLines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Counts over the whole table, so a context that a test forgot to delete is found wherever it
// sits.
int SlotsInUse() {
  int count = 0;
  for (const sGLContext& context : gGLContexts) count += context.inUse ? 1 : 0;
  return count;
}

// Opens a window whose procedure creates a context on WM_CREATE and deletes it on WM_DESTROY. Each
// test therefore begins with one context, current and in a known slot. It may create more or
// release the current one, but must delete its extra contexts, because the end of the test expects
// an empty table.
class RenderContextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test_support::RegisterGLTestWindowClass("RenderContextTest");
  }

  void SetUp() override {
    // The old lines go and the handler is set before the window exists, so that messages from
    // creating the context are captured too.
    gLogLines.clear();
    Sys_SetLogHandler(&CaptureLog);
    window = Sys_CreateWindowEx(0, "RenderContextTest", "render test", WS_CAPTION | WS_SYSMENU, 0,
                                0, kWidth, kHeight, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    slot = test_support::GLTestWindowSlots()[window];
    ASSERT_GE(slot, 0) << "no context was created in WM_CREATE";
    ASSERT_EQ(gGLCurrentSlot, slot);
  }

  void TearDown() override {
    if (window) {
      Sys_DestroyWindow(window);
      EXPECT_EQ(test_support::GLTestWindowSlots()[window], -1)
          << "WM_DESTROY did not delete the context";
      // The entry is removed because a later window may be given the same handle.
      test_support::GLTestWindowSlots().erase(window);
    }
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(gGLCurrentSlot, -1);
    // Removed last, so that messages from destroying the window still reach the capture.
    Sys_SetLogHandler(nullptr);
  }

  static const int kWidth = 64;
  static const int kHeight = 48;
  HWND window = nullptr;
  int slot = -1;
};

TEST_F(RenderContextTest, FirstContextTakesSlotZeroAndFillsTheCapabilities) {
  EXPECT_EQ(slot, 0);
  EXPECT_TRUE(gGLLimitsRead);
  EXPECT_GE(gRendererCaps.maxLights, 8);

  // What this renderer can rely on with Mesa.
  EXPECT_TRUE(GLHasMultitexture());
  EXPECT_GT(gRendererCaps.textureUnits, 0);
  // A flag alone is not enough: the wrappers call through these pointers, so a feature reported as
  // present must have its entry points too.
  EXPECT_NE(gGLEntryPoints.activeTextureARB, nullptr);
  EXPECT_NE(gGLEntryPoints.multiTexCoord2fvARB, nullptr);
  EXPECT_EQ(gRendererCaps.hasS3TC, 1);
  EXPECT_EQ(gRendererCaps.hasBGRA, 1);
  EXPECT_NE(gRendererCaps.combinerBits & COMBINER_ENV_COMBINE, 0);
  EXPECT_NE(gRendererCaps.combinerBits & COMBINER_ENV_COMBINE3, 0);  // through the ATI name
  EXPECT_NE(gGLEntryPoints.compressedTexImage2DARB, nullptr);
  EXPECT_TRUE(gGLExtensions.compiledVertexArray);
  EXPECT_NE(gGLEntryPoints.lockArraysEXT, nullptr);

  // What this port never offers.
  EXPECT_FALSE(gGLExtensions.vertexArrayRange);
  EXPECT_FALSE(gGLExtensions.registerCombiners);
  EXPECT_FALSE(gGLExtensions.fence);
  EXPECT_FALSE(gGLExtensions.vertexArrayObject);
}

TEST_F(RenderContextTest, NewContextHasTheDefaultState) {
  GLint value = 0;
  // GL itself starts with GL_LESS, dithering on, and culling and depth test off. Every value
  // checked here differs from that start, so it can only come from the setup of the context.
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DITHER));
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
  EXPECT_EQ(value, GL_GREATER);
  GLfloat number = 0;
  glGetFloatv(GL_ALPHA_TEST_REF, &number);
  EXPECT_FLOAT_EQ(number, 0.5f);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &number);
  EXPECT_FLOAT_EQ(number, -1.0f);
  glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, &value);
  EXPECT_EQ(value, GL_SEPARATE_SPECULAR_COLOR_EXT);

  // The last light too: the loop runs over the whole limit.
  const GLenum last = GL_LIGHT0 + static_cast<GLenum>(gRendererCaps.maxLights - 1);
  // Lights are numbered from GL_LIGHT0, so the last of 8 is GL_LIGHT0 + 7.
  glGetLightfv(last, GL_SPOT_CUTOFF, &number);
  EXPECT_FLOAT_EQ(number, 180.0f);
  GLfloat colour[4] = {};
  glGetLightfv(last, GL_DIFFUSE, colour);
  // GL gives lights other than the first a black diffuse colour, so 1 proves that the loop reached
  // this light.
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, colour);
  // Light 0 is the one that GL starts with a white specular colour, so 0 shows that it was
  // replaced.
  EXPECT_FLOAT_EQ(colour[0], 0.0f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderContextTest, InformationTexts) {
  // Copied into a string at once, because the next information text overwrites the shared buffer.
  const std::string renderer = GLGetRendererInfo();
  // With a start position of 0, rfind can match only at the very beginning.
  EXPECT_EQ(renderer.rfind("Renderer\nOpenGL ", 0), 0u) << renderer.substr(0, 80);
  EXPECT_NE(renderer.find(" on "), std::string::npos);
  EXPECT_NE(renderer.find("\nExtensions: GL_"), std::string::npos);
  // Mesa's extension list is longer than the buffer: the text is cut, and terminated.
  EXPECT_EQ(renderer.size(), INFO_TEXT_BUFFER_SIZE - 1);

  const char* context = GLGetContextInfo();
  // The number of alpha bits is left open, while colour, depth and stencil sizes must match.
  EXPECT_THAT(context, ::testing::MatchesRegex("Context\nR8G8B8A[0-9]+ Depth 24 Stencil 8\n"));
  EXPECT_EQ(context, GLGetRendererInfo()) << "both texts share one buffer";
}

TEST_F(RenderContextTest, ExtensionTestOnTheDriverString) {
  EXPECT_TRUE(GLHasExtension("GL_ARB_multitexture"));
  EXPECT_TRUE(GLHasExtension("GL_EXT_bgra"));
  EXPECT_FALSE(GLHasExtension("GL_EXT_bgr"));
  EXPECT_FALSE(GLHasExtension("GL_EXT_bgra GL_ARB_multitexture"));
  EXPECT_FALSE(GLHasExtension(""));
}

TEST_F(RenderContextTest, NinthContextFailsWhileEightSlotsAreTaken) {
  HDC dc = Sys_GetDC(window);
  std::vector<int> extra;
  // The window's own context holds slot 0, so the new ones take slots 1 to 7 in order. This also
  // shows that the lowest free slot is used.
  for (int i = 1; i < MAX_GL_CONTEXTS; ++i) {
    const int created = GLCreateContext(window, dc, 8, 0, 0, 0);
    ASSERT_EQ(created, i);
    EXPECT_EQ(gGLCurrentSlot, created) << "a new context is made current";
    extra.push_back(created);
  }
  EXPECT_EQ(SlotsInUse(), MAX_GL_CONTEXTS);

  // A refusal must leave the table as it was and say why in the log.
  EXPECT_EQ(GLCreateContext(window, dc, 8, 0, 0, 0), -1);
  EXPECT_EQ(SlotsInUse(), MAX_GL_CONTEXTS);
  EXPECT_TRUE(LogContains("slots are in use"));
  EXPECT_EQ(GLFindFreeContext(), -1);

  // Taken by reference because GLDeleteContext writes -1 into its argument, so a deleted slot
  // number cannot be used again by mistake.
  for (int& created : extra) {
    GLDeleteContext(created);
    EXPECT_EQ(created, -1);
  }
  EXPECT_EQ(SlotsInUse(), 1);
  // Deleting releases the current context, so one has to be made current again before any GL call.
  EXPECT_EQ(gGLCurrentSlot, -1);

  // The window's own context is unharmed.
  ASSERT_TRUE(GLMakeCurrent(slot));
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(RenderContextTest, SecondContextReusesTheLimitsAndGetsTheDefaultState) {
  // A changed record shows whether the second context reads the limits again.
  const sRendererCaps saved = gRendererCaps;
  // Values that differ from what the driver reported: if they survive, the limits were not read a
  // second time.
  gRendererCaps.maxLights = 3;
  gRendererCaps.textureUnits = 77;

  int second = GLCreateContext(window, Sys_GetDC(window), 8, 0, 0, 0);
  ASSERT_EQ(second, 1);
  EXPECT_EQ(gGLCurrentSlot, second);
  EXPECT_EQ(gRendererCaps.maxLights, 3);
  EXPECT_EQ(gRendererCaps.textureUnits, 77);

  // The limits are shared by all contexts, but GL state belongs to each one, so the defaults have
  // to be set again for the second.
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LEQUAL);
  EXPECT_FALSE(glIsEnabled(GL_DITHER));

  // The record is global and later tests rely on its real values.
  gRendererCaps = saved;
  GLDeleteContext(second);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(gGLContexts[1].inUse, 0);
  EXPECT_EQ(gGLContexts[1].glContext, nullptr);
  ASSERT_TRUE(GLMakeCurrent(slot));
}

TEST_F(RenderContextTest, MakingTheCurrentSlotCurrentAgainMakesNoCall) {
  // Release the context behind the cache's back: a call would bring it back, none leaves
  // the thread without a context.
  ASSERT_TRUE(Sys_GLMakeCurrent(nullptr, nullptr));
  // Succeeds from the remembered slot number alone. The missing version text then proves that
  // nothing was bound.
  EXPECT_TRUE(GLMakeCurrent(slot));
  EXPECT_EQ(glGetString(GL_VERSION), nullptr);

  // A different request reaches the binding.
  EXPECT_TRUE(GLMakeCurrent(-1));
  // The request for -1 changed the remembered slot, so this one differs from it and really binds.
  EXPECT_TRUE(GLMakeCurrent(slot));
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(RenderContextTest, BadSlotsAndDeviceContextsFailCleanly) {
  // A slot without a context, or outside the table, is refused and the current one stays.
  EXPECT_FALSE(GLMakeCurrent(5));
  // The first index past the table, which a comparison off by one would let through.
  EXPECT_FALSE(GLMakeCurrent(MAX_GL_CONTEXTS));
  EXPECT_EQ(gGLCurrentSlot, slot);
  EXPECT_NE(glGetString(GL_VERSION), nullptr);

  // Without a device context no pixel format can be chosen. The call fails before it has taken a
  // slot.
  EXPECT_EQ(GLCreateContext(window, nullptr, 8, 0, 0, 0), -1);
  EXPECT_TRUE(LogContains("ChoosePixelFormat failed!"));
  EXPECT_EQ(SlotsInUse(), 1);

  // Deleting nothing frees no slot but still releases the current context.
  for (int bad : {-1, 5, int(MAX_GL_CONTEXTS), 1000}) {
    // A copy, since the call sets its argument to -1 even when there was nothing to delete.
    int index = bad;
    GLDeleteContext(index);
    EXPECT_EQ(index, -1);
  }
  EXPECT_EQ(SlotsInUse(), 1);
  EXPECT_EQ(gGLCurrentSlot, -1);
  // The window's context still exists and only had to be bound again.
  EXPECT_TRUE(GLMakeCurrent(slot));
}

TEST_F(RenderContextTest, MultitextureWrappersSelectTheUnit) {
  ASSERT_GE(gRendererCaps.textureUnits, 2);
  GLint unit = 0;
  // Unit 1 is chosen because a new context starts on unit 0, where a wrapper that did nothing
  // would go unnoticed.
  GLActiveTexture(GL_TEXTURE0_ARB + 1);
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0_ARB + 1);
  // The client side has its own active unit, used for texture coordinate arrays, so it is set and
  // checked separately.
  GLClientActiveTexture(GL_TEXTURE0_ARB + 1);
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0_ARB + 1);

  const float st[2] = {0.25f, 0.75f};
  // Names its unit directly. The values can be read back below only because the same unit is still
  // the active one.
  GLMultiTexCoord2V(GL_TEXTURE0_ARB + 1, st);
  GLfloat coords[4] = {};
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);  // of the active unit
  EXPECT_FLOAT_EQ(coords[0], 0.25f);
  EXPECT_FLOAT_EQ(coords[1], 0.75f);

  GLActiveTexture(GL_TEXTURE0_ARB);
  GLClientActiveTexture(GL_TEXTURE0_ARB);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------
// The main camera's frame

TEST_F(RenderContextTest, ViewportSizeSetsAspectAndGLViewport) {
  TPPGameCamera camera(0, 0);
  EXPECT_EQ(camera.cameraType, 6);
  EXPECT_EQ(camera.renderMode, 10);
  EXPECT_FLOAT_EQ(camera.aspect, 1.0f);

  camera.SetViewportSize(40, 20);
  // Width over height: 40 / 20 = 2.
  EXPECT_FLOAT_EQ(camera.aspect, 2.0f);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 20);

  // A zero size is stored but changes neither the aspect nor the GL.
  camera.SetViewportSize(0, 30);
  // The size is kept as given, but a zero in it gives no usable aspect, so the last good one stays
  // in force.
  EXPECT_EQ(camera.width, 0);
  EXPECT_EQ(camera.height, 30);
  EXPECT_FLOAT_EQ(camera.aspect, 2.0f);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
}

TEST_F(RenderContextTest, FirstFrameOfTheMainCameraIsBlack) {
  // The camera is a global, so a leftover from another test would be overwritten and lost.
  ASSERT_EQ(gMainCamera, nullptr);
  gMainCamera = new TPPGameCamera(0, 0);
  gMainCamera->SetViewportSize(kWidth, kHeight);

  // Both buffers red first, so that black can only come from the camera's frame.
  for (int i = 0; i < 2; ++i) {
    // Clearing and swapping twice reaches both buffers of a double-buffered window.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLSwapBuffers();
  }

  gMainCamera->BeginFrame();
  // Starts at 1, not 0, so that a read that stores nothing cannot pass for black.
  GLubyte pixel[4] = {1, 1, 1, 1};
  glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);

  gMainCamera->EndFrame();
  // EndFrame shows the frame, so the black picture is now expected in the front buffer.
  glReadBuffer(GL_FRONT);
  pixel[0] = pixel[1] = pixel[2] = 1;
  glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // Later reads expect the back buffer, which is the default for a double-buffered context.
  glReadBuffer(GL_BACK);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Deleted and set to null while the context is still there, before the fixture destroys the
  // window.
  delete gMainCamera;
  gMainCamera = nullptr;
}

}  // namespace
