#include "ui/FontManager.h"

CFontManager* gFontManager = nullptr;

CFontManager::CFontManager() { Fonts.push_back({"system", "_system.ttf", 12}); }
