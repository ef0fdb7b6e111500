// A settings sandbox with an offscreen GL window and a texture manager of its own, reading plain
// folders (not the game's archives) with uncompressed uploads. Slot 0 is the dummy picture, a
// 4 x 4 solid colour each test fixture chooses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"
#include "support/GLTestWindow.h"
#include "support/SolidTga.h"

namespace test_support {

class TextureManagerFixture : public FeelSandbox {
 protected:
  explicit TextureManagerFixture(uint32_t dummyColour) : DummyColour(dummyColour) {}

  static void SetUpTestSuite() { RegisterGLTestWindowClass("TextureManagerFixture"); }

  void SetUp() override {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
    // Plain uploads unless a test asks for the cache.
    gRenderingFeel->Use_texture_compression_extension_if_available = 0;
    window = Sys_CreateWindowEx(0, "TextureManagerFixture", "GL test", WS_CAPTION | WS_SYSMENU, 0,
                                0, 64, 64, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(GLTestWindowSlots()[window], 0);
    WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_SYSTEM) + "dummy.tga", 4, 4, DummyColour);
    ASSERT_EQ(Manager.Register("dummy.tga", TEXTURE_SYSTEM), 0);
  }

  void TearDown() override {
    // Textures go while their context is still current.
    for (CTextureSlot& slot : Manager.Slots) slot.Unload();
    Manager.Slots.clear();
    if (window) {
      Sys_DestroyWindow(window);
      GLTestWindowSlots().erase(window);
    }
    gTexturesPak.ClearEntries();
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

  CTextureManager Manager;
  HWND window = nullptr;

 private:
  uint32_t DummyColour;
  bool SavedGameMode = true;
};

}  // namespace test_support
