// The loading-progress tracker. The schemes and their expected block times come with the
// progress code; so far an operation only announces its start and end.
#pragma once

enum eProgressScheme {
  PS_NONE = 0,
  PS_START_GAME_ONLY = 1,
  PS_LOAD_SCENE_AND_START_GAME = 2,
  PS_SWITCH_TO_SCENE = 3,
  PS_SWITCH_TO_SAVEGAME = 4,
  PS_LOAD_SAVEGAME = 5,
  PS_FINISH_GAME = 6,
  PS_SAVE_GAME = 7,
  PS_ZERO = 8,
  PS_FULL = 9,
};

class CProgressScheme {
 public:
  void Start(eProgressScheme scheme) { Scheme = scheme; }
  void End() { Scheme = PS_NONE; }

  eProgressScheme Scheme = PS_NONE;
};

extern CProgressScheme gProgress;
