// The "Editor" section: the level editor's preferences. Its keys come with the editor's users.
#pragma once

#include "properties/Feel.h"

class CEditFeel : public CFeel {
  ITEM_CLASS(CEditFeel)
  CEditFeel() : CFeel(FEEL_STANDARD_FILE, "Editor") {}
};

extern CEditFeel* gEditFeel;
