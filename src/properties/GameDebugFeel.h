// The "Game debug" section: diagnostic switches of every subsystem. Its keys come with the
// reports and debug drawing that read them.
#pragma once

#include "properties/Feel.h"

class CGameDebugFeel : public CFeel {
  ITEM_CLASS(CGameDebugFeel)
  CGameDebugFeel() : CFeel(FEEL_STANDARD_FILE, "Game debug") {}
};

extern CGameDebugFeel* gGameDebugFeel;
