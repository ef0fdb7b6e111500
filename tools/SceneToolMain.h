// The main of the data tools that load scenes: "<tool> <data folder> <scene name>...". Sets the
// data folder up without drawing (textures load but none goes to GL, and the tool's lines show
// on stderr), registers the templates, runs the step on each scene and answers 1 when any failed.
#pragma once

#include <cstdio>

#include "app/SceneLoader.h"
#include "core/Console.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/templates/TemplateManager.h"
#include "DataToolSetup.h"

template <typename Step>
int RunSceneTool(int argc, char** argv, Step step) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <scene name>...\n", argv[0]);
    return 2;
  }
  SetUpDataTool(argv[1]);
  CConsole::SetStartMode(1);
  InstallScriptHostHooks();

  int faults = 0;
  {
    CTemplateManager templates;
    gTemplateManager = &templates;
    templates.RegisterBuiltinTemplates();
    templates.RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    for (int i = 2; i < argc; ++i) faults += !step(argv[1], argv[i]);
    gSceneLoader.DeleteScene();
    gTemplateManager = nullptr;
  }
  delete gTextureManager;
  gTextureManager = nullptr;
  DeleteFeelSections();
  return faults == 0 ? 0 : 1;
}
