// The "Game" section: display size and depth, the first scene, gamma, recording and the play mode
// of automated runs, the key of every player action, mouse and controller response, sound.
#pragma once

#include <string>

#include "properties/Feel.h"

// Names of the 144 virtual keys, "(none)" (0) to "MOUSE KEY 2" (143): the value names of every
// key setting. Null-ended.
extern const char* const kVirtualKeyNames[];

class CGameFeel : public CFeel {
  ITEM_CLASS(CGameFeel)
  CGameFeel();
  // Decodes Play_mode into the play-mode switches below; an unknown mode becomes 0. A display
  // size no window can have is brought into 1 to SYS_MAX_WINDOW_SIDE pixels, with a warning.
  void UpdateProperties() override;

  int32_t Start_game_in_fullscreen = 0;
  // The display size, also where a value that is no number falls back to.
  static constexpr float kDefaultScreenWidth = 640;
  static constexpr float kDefaultScreenHeight = 480;
  float ScreenWidth = kDefaultScreenWidth;
  float ScreenHeight = kDefaultScreenHeight;
  int32_t Is16bitOr32bit = 0;  // non-zero: a 32-bit full-screen mode, else 16 bits
  int32_t Recorder_mode = 0;
  std::string Game_options;
  int32_t Place_game_window_in_top_left_corner = 0;
  uint32_t Difficulty_level = 0;
  char First_level_scene[261];
  std::string Initial_script_command;
  float Gamma_correction = 1;
  int32_t Show_commercial_screens = 1;
  int32_t Sound_recorder = 0;
  int32_t Play_mode = 0;
  float Replay_framerate = 30;
  float Font_size_dialogs = 13;
  std::string Keyboard_configuration;
  // Virtual keys of the player's actions.
  int32_t Move_forward = 23;
  int32_t Move_backward = 19;
  int32_t Step_left = 1;
  int32_t Step_right = 4;
  int32_t Turn_left = 37;
  int32_t Turn_right = 38;
  int32_t Jump = 41;
  int32_t Crouch_modifier = 52;
  int32_t Run_modifier = 53;
  int32_t Strafe_modifier = 42;
  int32_t Action = 141;
  int32_t Block = 142;
  int32_t Camera_key = 66;
  int32_t Inventory_key = 69;
  int32_t Quick_slot_1 = 28;
  int32_t Quick_slot_2 = 29;
  int32_t Quick_slot_3 = 30;
  int32_t Quick_slot_4 = 31;
  int32_t Quick_slot_5 = 32;
  int32_t Quick_slot_6 = 33;
  int32_t Quick_slot_7 = 34;
  int32_t Quick_slot_8 = 35;
  int32_t Quick_slot_9 = 36;
  int32_t Quick_slot_10 = 27;
  int32_t Remove_weapon_key = 18;
  int32_t Inventory_select = 141;
  int32_t Inventory_cancel = 142;
  int32_t Inventory_use = 19;
  int32_t Camera_up = 39;
  int32_t Camera_down = 40;
  int32_t Camera_left = 37;
  int32_t Camera_right = 38;
  float Camera_keys_sensitivity = 180;
  int32_t Quick_save = 81;
  int32_t Quick_load = 84;
  int32_t Screenshot = 80;
  int32_t Quick_slot_use_modifier = 0;
  int32_t Pickup_key = 5;
  int32_t Reload_key = 18;
  int32_t Invert_mouse = 1;
  int32_t Mouse_look = 1;
  float Mouse_acceleration_limit = 20;
  float Mouse_sensitivity = 100;
  float Mouse_sensitivity_min = 20;
  float Mouse_sensitivity_max = 300;
  int32_t Smooth_mouse = 0;
  float Mouse_smoothness = 20;
  int32_t Analog_joystick = 0;
  float Analog_run_threshold = 1;
  float Analog_sneak_threshold = 0.25f;
  float Analog_turn_threshold = 0;
  float Dead_zone = 0.1f;
  float Saturation = 0.9f;
  char Logo_in_config_dialog[261];
  char Text_in_config_dialog[201];
  int32_t Block_user_interface = 0;
  int32_t Enable_sound_engine = 1;
  int32_t Sound_engine_on_high_priority = 1;
  float Music_volume = 63;
  float Sounds_volume = 63;
  float Speech_volume = 63;
  int32_t Subtitle = 0;

  // Play-mode switches derived from Play_mode; not keys. The values of play mode 0 until then.
  int32_t inputRecordMode = 0;  // 0 none, 1 input is recorded, 2 recorded input is replayed
  bool writeFrameImages = false;  // every frame saved as a screenshot
  bool drawInterface = true;      // the 2D pass is drawn
  bool fixedFrameStep = false;    // game time advances 1 / Replay_framerate per frame
  bool realTimePacing = false;    // each frame waits for its real-time share
  bool deterministicRun = false;  // paths are computed at once on the caller's thread
};

void DescribeGameFeel(CSchemaBuilder<CGameFeel>& fields);

extern CGameFeel* gGameFeel;
