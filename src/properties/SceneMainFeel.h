// The "Current scene" section, carried by scene files and saved games. Its keys come with the
// scene files.
#pragma once

#include "properties/Feel.h"

class CSceneMainFeel : public CFeel {
  ITEM_CLASS(CSceneMainFeel)
  CSceneMainFeel() : CFeel(FEEL_SCENE, "Current scene") {}
};

extern CSceneMainFeel* gSceneMainFeel;
