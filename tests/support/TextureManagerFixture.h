// A settings sandbox with an offscreen GL window and a texture manager of the test's own in place
// of the engine's: textures load from the sandbox's data folder (not the game's archives),
// uncompressed, and slot 0 holds the dummy, a solid square in the colour each fixture chooses.
// Everything is put back afterwards.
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
  explicit TextureManagerFixture(uint32_t dummyColour = 0xFF00FF, int dummySize = 4)
      : DummyColour(dummyColour), DummySize(dummySize) {}

  void SetUp() override { SetUpWindow(64, 64); }

  // The sandbox, then a window of the given size with its context current.
  void SetUpWindow(int width, int height) {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
    // Plain uploads unless a test asks for the cache.
    gRenderingFeel->Use_texture_compression_extension_if_available = 0;
    RegisterGLTestWindowClass("TextureManagerFixture");
    window = Sys_CreateWindowEx(0, "TextureManagerFixture", "GL test", WS_CAPTION | WS_SYSMENU, 0,
                                0, width, height, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(GLTestWindowSlots()[window], 0);
    SavedManager = gTextureManager;
    gTextureManager = &Manager;
    WriteSolidTga(Manager.GetCategoryFolder(TEXTURE_SYSTEM) + "dummy.tga", DummySize, DummySize,
                  DummyColour);
    ASSERT_EQ(Manager.Register("dummy.tga", TEXTURE_SYSTEM), 0);
  }

  void TearDown() override {
    // Textures go while their context is still current.
    for (CTextureSlot& slot : Manager.Slots) slot.Unload();
    Manager.Slots.clear();
    gTextureManager = SavedManager;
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
  int DummySize;
  bool SavedGameMode = true;
  CTextureManager* SavedManager = nullptr;
};

}  // namespace test_support
