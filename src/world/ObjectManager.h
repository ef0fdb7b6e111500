// The object manager: the scene's objects, their lists and the per-frame world update.
//
// So far the part that start-up, the frame step and the game's start and stop call, so the
// order of those calls is the real one; the object lists, the scene tree and the world update
// come with the world code.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"

class CBaseCharacterObject;

class CObjectManager {
 public:
  void Init();
  void Destroy();
  void GameUpdate(float stepSeconds, const CGameTime& frameTime);
  bool BeginGame(const CGameTime& t, int loaderMode);
  void BeginGameForObjects(const CGameTime& t);
  void RenderPass(int view, int passKind);

  CBaseCharacterObject* PlayerCharacter = nullptr;
  int32_t BusyWord = 0;  // the scene loader may step only while this is 0
  int32_t ModeWord = 0;
  uint8_t StateByte = 0;  // cleared by the application object's set-up
  uint32_t GameUpdateCount = 0;  // world updates run since the manager was made
};

extern CObjectManager* gObjectManager;  // null before start-up stage 1 and after the release
