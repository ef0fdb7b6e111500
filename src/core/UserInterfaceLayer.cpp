/*
 * Switches the layer on and off; Release leaves the game-running flag alone.
 */
#include "core/UserInterfaceLayer.h"

CUserInterfaceLayer gUserInterfaceLayer;

void CUserInterfaceLayer::Start() {
  GameRunning = false;
  Started = true;
  Reload();
}

void CUserInterfaceLayer::Release() { Started = false; }

void CUserInterfaceLayer::Reload() {}
