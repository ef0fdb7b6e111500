// Puts the world and main camera current at its making back when it goes: a benchmark's field
// declares it first, so that it is put back last, after the field's world and objects are gone.
#pragma once

#include "render/Camera.h"
#include "world/manager/ObjectManager.h"

struct sCurrentWorldRestore {
  CObjectManager* manager = gObjectManager;
  CCamera* camera = gMainCamera;
  sCurrentWorldRestore() = default;
  sCurrentWorldRestore(const sCurrentWorldRestore&) = delete;
  sCurrentWorldRestore& operator=(const sCurrentWorldRestore&) = delete;
  ~sCurrentWorldRestore() {
    gObjectManager = manager;
    gMainCamera = camera;
  }
};
