#include "app/UserInterfaceLayer.h"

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
