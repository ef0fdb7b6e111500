// A settings sandbox with an offscreen drawing window and a texture manager of the test's own in
// place of the engine's: textures load from the sandbox's data folder, uncompressed, and slot 0
// holds a magenta dummy. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/FileSystem.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"
#include "support/GLTestWindow.h"
#include "support/SolidTga.h"

namespace test_support {

class TextureWindowSandbox : public FeelSandbox {
 protected:
  // The sandbox, then a window of the registered GL test window class.
  void SetUpWindow(const char* windowClass, int width, int height) {
    FeelSandbox::SetUp();
    savedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
    gRenderingFeel->Use_texture_compression_extension_if_available = 0;
    window = Sys_CreateWindowEx(0, windowClass, "GL test", WS_CAPTION | WS_SYSMENU, 0, 0, width,
                                height, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(GLTestWindowSlots()[window], 0);
    savedManager = gTextureManager;
    gTextureManager = &manager;
    WriteSolidTga(manager.GetCategoryFolder(TEXTURE_SYSTEM) + "dummy.tga", 64, 64, 0xFF00FF);
    ASSERT_EQ(manager.Register("dummy.tga", TEXTURE_SYSTEM), 0);
  }

  void TearDown() override {
    for (CTextureSlot& slot : manager.Slots) slot.Unload();
    gTextureManager = savedManager;
    if (window) {
      Sys_DestroyWindow(window);
      GLTestWindowSlots().erase(window);
    }
    gFileSystem.SetGameMode(savedGameMode);
    FeelSandbox::TearDown();
  }

  HWND window = nullptr;
  bool savedGameMode = false;
  CTextureManager manager;
  CTextureManager* savedManager = nullptr;
};

}  // namespace test_support
