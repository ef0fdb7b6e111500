// The section pointers, set by the staged start-up.
#include "properties/EditFeel.h"
#include "properties/EngineFeel.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "properties/UserInterfaceFeel.h"

CEditFeel* gEditFeel = nullptr;
CEngineFeel* gEngineFeel = nullptr;
CGameFeel* gGameFeel = nullptr;
CGameDebugFeel* gGameDebugFeel = nullptr;
CGlobalFeel* gGlobalFeel = nullptr;
CRenderingFeel* gRenderingFeel = nullptr;
CUserInterfaceFeel* gUserInterfaceFeel = nullptr;
CSceneMainFeel* gSceneMainFeel = nullptr;

// The manager has to come first: the CFeel constructor links a section only when gFeelManager is
// set, so one made earlier would be in no list, and neither loading, saving nor DeleteAll would
// reach it. The order of the rest becomes list order, in which WriteSections writes them.
void CreateFeelSections() {
  gFeelManager = new CFeelManager;
  gMainFeel = new CMainFeel;
  gEditFeel = new CEditFeel;
  gEngineFeel = new CEngineFeel;
  gGameFeel = new CGameFeel;
  gGameDebugFeel = new CGameDebugFeel;
  gGlobalFeel = new CGlobalFeel;
  gRenderingFeel = new CRenderingFeel;
  gUserInterfaceFeel = new CUserInterfaceFeel;
  gSceneMainFeel = new CSceneMainFeel;
}

void DeleteFeelSections() {
  // The pointers go first, so nothing reaches a section while it is deleted.
  gMainFeel = nullptr;
  gEditFeel = nullptr;
  gEngineFeel = nullptr;
  gGameFeel = nullptr;
  gGameDebugFeel = nullptr;
  gGlobalFeel = nullptr;
  gRenderingFeel = nullptr;
  gUserInterfaceFeel = nullptr;
  gSceneMainFeel = nullptr;
  // Without a manager there is nothing to delete, so a second call ends here.
  if (!gFeelManager) return;
  // The sections go before the manager because each destructor unlinks itself through it.
  gFeelManager->DeleteAll();
  delete gFeelManager;
  gFeelManager = nullptr;
}
