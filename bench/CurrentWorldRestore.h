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

// Makes a world a benchmark file keeps for the whole run and leaves current the world that was
// current before: a manager makes itself current as it is built, and a kept world left current
// takes in the objects of benchmarks that run later, and keeps pointers to them once they go.
template <class World>
World* MakeKeptWorld() {
  sCurrentWorldRestore restore;
  return new World;
}
