// The splash ("commercial") screens shown before the game and at its end.
#pragma once

// Shows splash screen n when its picture "commercial_screen_<n>.tga" exists. Pictures come with
// the texture manager; until then every screen is a missing picture, which is skipped silently.
void ShowCommercialScreen(int screen);
