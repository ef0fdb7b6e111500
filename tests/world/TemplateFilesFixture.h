// A registry of its own with the built-in templates, over a scratch data folder read from the
// folder tree (not the archives), for the tests of template files and their registration.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/FileTestSupport.h"
#include "properties/PropertySchema.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

namespace test_support {

class TemplateFilesTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    BuildAllPropertySchemas();
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    SavedRegistry = gTemplateManager;
    gTemplateManager = &Registry;
    Registry.RegisterBuiltinTemplates();
  }
  void TearDown() override {
    gTemplateManager = SavedRegistry;
    gFileSystem.SetGameMode(SavedMode);
    ScratchTest::TearDown();
  }

  // The data path of a file below the data folder ("templates\\a.tmpdata").
  std::string DataPath(const std::string& relative) const { return Data() + "\\" + relative; }
  filetest::fs::path RealPath(std::string relative) const {
    for (char& c : relative)
      if (c == '\\') c = '/';
    return Root / "data" / relative;
  }
  void Write(const std::string& relative, const std::string& text) {
    filetest::WriteText(RealPath(relative), text);
  }
  std::string Read(const std::string& relative) const {
    const std::vector<uint8_t> bytes = filetest::ReadBytes(RealPath(relative));
    return std::string(bytes.begin(), bytes.end());
  }

  static std::string Header(int type, const std::string& name, int version = 1) {
    return "template\n    Type " + std::to_string(type) + "\n    Name " + name +
           "\n    Version " + std::to_string(version) + "\n";
  }

  // What the step printed to the console.
  static std::string Printed(const std::function<void()>& step) {
    testing::internal::CaptureStderr();
    step();
    return testing::internal::GetCapturedStderr();
  }

  CTemplateManager Registry;

 private:
  bool SavedMode = true;
  CTemplateManager* SavedRegistry = nullptr;
};

}  // namespace test_support
