// The "Game debug" section: diagnostic switches of every subsystem. Its keys come with the
// reports and debug drawing that read them.
#pragma once

#include "properties/Feel.h"

class CGameDebugFeel : public CFeel {
  ITEM_CLASS(CGameDebugFeel)
  CGameDebugFeel() : CFeel(FEEL_STANDARD_FILE, "Game debug") {}

  // One character per statistics row: "1" shows the row.
  char Visible_statistics[101] =
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000";
  int32_t Display_LOS_boxes = 0;
};

extern CGameDebugFeel* gGameDebugFeel;
