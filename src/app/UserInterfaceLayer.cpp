#include "app/UserInterfaceLayer.h"

#include "app/Game.h"

CUserInterfaceLayer gUserInterfaceLayer;

void CUserInterfaceLayer::Start() {
  GameRunning = false;
  Started = true;
  NewGameRequested = false;
  LoadRequest = false;
  Reload();
}

void CUserInterfaceLayer::Release() { Started = false; }

void CUserInterfaceLayer::Reload() {}

void CUserInterfaceLayer::RecaptureMouse() {}

void CUserInterfaceLayer::DrawOverlay() {}

void CUserInterfaceLayer::DrawLoadingScreen() {}

// Until the graphs are drawn the layout is the list of rows that have one on screen.
void CUserInterfaceLayer::LayoutGraphs() {
  for (int i = 0; i < STAT_ROW_COUNT; ++i) GraphShown[i] = gGame.StatRows[i].Shown;
}
