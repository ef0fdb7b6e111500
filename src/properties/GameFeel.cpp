/*
 * Describes the settings of the "Game" section and turns raw values into ones that other code can
 * use directly. DescribeGameFeel pairs text keys with the members of CGameFeel and supplies the
 * name arrays that label numbered choices. UpdateProperties has to run after those values change:
 * it bounds the display size, then looks Play_mode up in a table and copies the matching row into
 * the derived switches. Names, numbers and table rows are tied together by position alone, so an
 * entry inserted in the middle shifts the number of all that follow it.
 */
#include "properties/GameFeel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "platform/Platform.h"
#include "properties/DescribedClassRow.h"

// The index of a name is the virtual key number that a setting holds. "A" is 1 and "Z" is 26, the
// digits start with "0" at 27, and "F1" is 77. The default Move_forward of 23 is therefore "W",
// Quick_save 81 is "F5" and Action 141 is "MOUSE KEY 0". New names can't go in the middle without
// renumbering the defaults in the header. The extern declaration there gives this const array
// external linkage, which it would not have by itself.
const char* const kVirtualKeyNames[] = {
    "(none)",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "ARROW LEFT", "ARROW RIGHT", "ARROW UP", "ARROW DOWN", "SPACE",
    "NUMPAD 0", "NUMPAD 1", "NUMPAD 2", "NUMPAD 3", "NUMPAD 4",
    "NUMPAD 5", "NUMPAD 6", "NUMPAD 7", "NUMPAD 8", "NUMPAD 9",
    "NUMPAD DEL", "LEFT SHIFT", "COMMA", "PERIOD", "SLASH", "RIGHT SHIFT", "BACKSLASH",
    "LEFT CTRL", "LEFT WINDOWS", "LEFT ALT", "RIGHT ALT", "RIGHT WINDOWS", "APPS",
    "RIGHT CONTROL", "TAB", "LEFT BRACKET", "RIGHT BRACKET", "ENTER", "CAPSLOCK", "SEMICOLON",
    "APOSTROPHE", "TILDE", "MINUS", "EQUALS", "BACKSPACE",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "NUMPAD MINUS", "NUMPAD PLUS", "NUMPAD ENTER", "ESCAPE", "PRINT SCREEN", "SCROLL LOCK",
    "PAUSE", "INSERT", "HOME", "PAGE UP", "DELETE", "END", "PAGE DOWN", "NUMPAD NUMLOCK",
    "NUMPAD DIVIDE", "NUMPAD MULTIPLY",
    "JOYPAD KEY 0", "JOYPAD KEY 1", "JOYPAD KEY 2", "JOYPAD KEY 3", "JOYPAD KEY 4",
    "JOYPAD KEY 5", "JOYPAD KEY 6", "JOYPAD KEY 7", "JOYPAD KEY 8", "JOYPAD KEY 9",
    "JOYPAD KEY 10", "JOYPAD KEY 11", "JOYPAD KEY 12", "JOYPAD KEY 13", "JOYPAD KEY 14",
    "JOYPAD KEY 15", "JOYPAD KEY 16", "JOYPAD KEY 17", "JOYPAD KEY 18", "JOYPAD KEY 19",
    "JOYPAD KEY 20", "JOYPAD KEY 21", "JOYPAD KEY 22", "JOYPAD KEY 23", "JOYPAD KEY 24",
    "JOYPAD KEY 25", "JOYPAD KEY 26", "JOYPAD KEY 27", "JOYPAD KEY 28", "JOYPAD KEY 29",
    "JOYPAD KEY 30", "JOYPAD KEY 31",
    "JOYPAD UP", "JOYPAD DOWN", "JOYPAD LEFT", "JOYPAD RIGHT",
    "MOUSE KEY 0", "MOUSE KEY 1", "MOUSE KEY 2",
    nullptr,
};
// Catches a name dropped or added by accident at compile time, since either would shift the
// numbers of the keys after it. It checks the count only: two names that swap places still pass.
static_assert(sizeof kVirtualKeyNames / sizeof kVirtualKeyNames[0] == 145,
              "144 virtual keys and the null end");

namespace {

// Indexed by Recorder_mode, so 2 is "Replay game". UpdateProperties does not read this setting;
// the derived inputRecordMode comes from Play_mode alone.
const char* const kRecorderModes[] = {"Recorder disabled", "Record game", "Replay game", nullptr};
const char* const kSoundRecorderModes[] = {"None", "Record Sounds", "Replay Sounds", nullptr};
// Entry i names the mode whose behaviour is row i of kPlayModeSwitches, so the two arrays must
// keep the same order and grow together. Play_mode 4, for example, is "Replay (time demo)" here
// and the fifth row there.
const char* const kPlayModes[] = {
    "Standard",
    "Standard w/o interface",
    "Record Input (maintain constant framerate)",
    "Replay (maintain constant framerate) with Interface",
    "Replay (time demo)",
    "Write (constant framerate) with Interface",
    "Write (constant framerate) w/o Interface",
    "Replay & Write (constant framerate) with Interface",
    "Replay & Write (constant framerate) w/o Interface",
    nullptr,
};
const char* const kAnalogJoystickModes[] = {"Not used", "Fwd/bkwd + Turns", "Fwd/bkwd + Strafe",
                                            nullptr};

// The category row whose names label the difficulty levels.
constexpr int kDifficultyLevelsRow = 8;

// One row of the play-mode table. Rows are filled by position and five of the members are bool, so
// reordering them here would still compile while giving the columns of the table other meanings.
struct sPlayModeSwitches {
  int32_t inputRecordMode;
  bool writeFrameImages, drawInterface, fixedFrameStep, realTimePacing, deterministicRun;
};

// Columns are inputRecordMode, writeFrameImages, drawInterface, fixedFrameStep, realTimePacing,
// deterministicRun. The rows that write frames without replaying use a fixed step but no pacing:
// at the default Replay_framerate of 30 each image advances the game by 1/30, however long it
// takes to save. The time demo replays input with neither fixed step nor pacing.
const sPlayModeSwitches kPlayModeSwitches[] = {
    {0, false, true, false, false, false},  // standard
    {0, false, false, false, false, false},  // standard without interface
    {1, false, true, true, true, true},      // record input
    {2, false, true, true, true, true},      // replay
    {2, false, true, false, false, true},    // time demo: replay as fast as it goes
    {0, true, true, true, false, true},      // write frames
    {0, true, false, true, false, true},     // write frames without interface
    {2, true, true, true, true, true},       // replay and write
    {2, true, false, true, true, true},      // replay and write without interface
};
// Taken from the table itself, so the range check in UpdateProperties follows when a row is added.
// The cast to a signed type keeps the comparison with the signed Play_mode free of unsigned
// conversion.
constexpr int32_t kPlayModeCount = int32_t(sizeof kPlayModeSwitches / sizeof kPlayModeSwitches[0]);

// The window code turns the display size into whole pixels and adds it to screen positions: a
// size no window can have (or not a number at all) would overflow there, so it is brought into
// the range a window can have, and a value that is no number takes the side's default.
void ClampWindowSide(const char* key, float& side, float fallback) {
  // The test for NaN has to come first, because comparisons with NaN are false and std::max and
  // std::min would hand it through unchanged. Other values are clamped: 0 or -5 becomes 1, and
  // infinity becomes SYS_MAX_WINDOW_SIDE. A fraction within the range, such as 800.5, stays as it
  // is.
  const float clamped = std::isnan(side)
                            ? fallback
                            : std::min(std::max(side, 1.0f), float(SYS_MAX_WINDOW_SIDE));
  // A size already in range leaves quietly, so running UpdateProperties again does not repeat the
  // warning. NaN is unequal to everything, so a NaN side goes on to be reported and replaced.
  if (clamped == side) return;
  // Printed before the assignment, while side still holds the rejected value. The floats are
  // widened to double, which is what %f expects in a variable argument list.
  CConsole::print(2, "%s %f is not a window size of 1 to %d pixels; %.0f is used", key,
                  double(side), int(SYS_MAX_WINDOW_SIDE), double(clamped));
  side = clamped;
}

}  // namespace

// The three character arrays have no initialiser in the header, so they are filled here; without
// this they would hold indeterminate bytes until a setting is loaded. The bracketed texts are
// placeholders for settings not yet given. snprintf is bounded by the size of each array and ends
// the text with a zero.
CGameFeel::CGameFeel() : CFeel(FEEL_STANDARD_FILE, "Game") {
  std::snprintf(First_level_scene, sizeof First_level_scene, "%s", "[First level scene]");
  std::snprintf(Logo_in_config_dialog, sizeof Logo_in_config_dialog, "%s", "[Unknown logo]");
  std::snprintf(Text_in_config_dialog, sizeof Text_in_config_dialog, "%s",
                "[Unknown Halvorin Game]");
}

// Works in place: corrected sizes and a corrected Play_mode replace the values that were set.
// Assigning Play_mode elsewhere does not touch the derived switches until this runs again.
void CGameFeel::UpdateProperties() {
  // The key text serves only the warning, while the fallback is used only for NaN: a width of NaN
  // becomes 640, but a width of 0 becomes 1.
  ClampWindowSide("ScreenWidth", ScreenWidth, kDefaultScreenWidth);
  ClampWindowSide("ScreenHeight", ScreenHeight, kDefaultScreenHeight);
  // Must precede the lookup below, which indexes the table without a check of its own. With nine
  // rows, 8 is the last valid mode, and both -1 and 9 turn into 0, the standard mode.
  if (Play_mode < 0 || Play_mode >= kPlayModeCount) Play_mode = 0;
  const sPlayModeSwitches& mode = kPlayModeSwitches[Play_mode];
  // All six switches are copied together, so nothing of the previous mode is left over when
  // Play_mode changes.
  inputRecordMode = mode.inputRecordMode;
  writeFrameImages = mode.writeFrameImages;
  drawInterface = mode.drawInterface;
  fixedFrameStep = mode.fixedFrameStep;
  realTimePacing = mode.realTimePacing;
  deterministicRun = mode.deterministicRun;
}

// Binds text keys to members through member pointers, so a renamed member fails to compile here
// while its key text can stay the same. The derived play-mode switches are deliberately absent
// from the list, as UpdateProperties overwrites them. A new setting needs both a member with a
// default in the header and a line here.
void DescribeGameFeel(CSchemaBuilder<CGameFeel>& fields) {
  using F = CGameFeel;
  // A plain pointer carries no length, so the null entry is what marks the end of the names for
  // the key settings below.
  const char* const* keys = kVirtualKeyNames;
  fields.Bool<&F::Start_game_in_fullscreen>("Start_game_in_fullscreen", FIELD_EDITOR);
  fields.Float<&F::ScreenWidth>("ScreenWidth", FIELD_EDITOR);
  fields.Float<&F::ScreenHeight>("ScreenHeight", FIELD_EDITOR);
  fields.Bool<&F::Is16bitOr32bit>("Is16bitOr32bit", FIELD_EDITOR);
  fields.Enum<&F::Recorder_mode>("Recorder_mode", kRecorderModes, FIELD_EDITOR);
  fields.String<&F::Game_options>("Game_options", FIELD_EDITOR);
  fields.Bool<&F::Place_game_window_in_top_left_corner>("Place_game_window_in_top_left_corner",
                                                        FIELD_EDITOR);
  // Unlike the Enum settings, whose labels are fixed arrays in this code, the levels are labelled
  // from a category row given by number.
  fields.UInt<&F::Difficulty_level>("Difficulty_level", kDifficultyLevelsRow);
  // Chars goes with a fixed array in the class, here 261 bytes including the terminating zero;
  // String goes with a std::string member, which has no such bound.
  fields.Chars<&F::First_level_scene>("First_level_scene");
  fields.String<&F::Initial_script_command>("Initial_script_command");
  fields.Float<&F::Gamma_correction>("Gamma_correction");
  fields.Bool<&F::Show_commercial_screens>("Show_commercial_screens");
  fields.Section("Recorder");
  fields.Enum<&F::Sound_recorder>("Sound_recorder", kSoundRecorderModes);
  // Any number outside the nine modes is put back to 0 by UpdateProperties, so code that reads
  // this member before then may still see the unchecked value.
  fields.Enum<&F::Play_mode>("Play_mode", kPlayModes);
  fields.Float<&F::Replay_framerate>("Replay_framerate");
  fields.Section("Fonts");
  fields.Float<&F::Font_size_dialogs>("Font_size_dialogs");
  fields.Section("Keyboard");
  fields.String<&F::Keyboard_configuration>("Keyboard_configuration", FIELD_EDITOR);
  // Defaults are not unique among the key settings: Inventory_select shares 141 with Action, and
  // Reload_key shares 18 ("R") with Remove_weapon_key. One key number therefore can't be mapped
  // back to a single action.
  fields.Enum<&F::Move_forward>("Move_forward", keys);
  fields.Enum<&F::Move_backward>("Move_backward", keys);
  fields.Enum<&F::Step_left>("Step_left", keys);
  fields.Enum<&F::Step_right>("Step_right", keys);
  fields.Enum<&F::Turn_left>("Turn_left", keys);
  fields.Enum<&F::Turn_right>("Turn_right", keys);
  fields.Enum<&F::Jump>("Jump", keys);
  fields.Enum<&F::Crouch_modifier>("Crouch_modifier", keys);
  fields.Enum<&F::Run_modifier>("Run_modifier", keys);
  fields.Enum<&F::Strafe_modifier>("Strafe_modifier", keys);
  fields.Enum<&F::Action>("Action", keys);
  fields.Enum<&F::Block>("Block", keys);
  fields.Enum<&F::Camera_key>("Camera_key", keys);
  fields.Enum<&F::Inventory_key>("Inventory_key", keys);
  fields.Enum<&F::Quick_slot_1>("Quick_slot_1", keys);
  fields.Enum<&F::Quick_slot_2>("Quick_slot_2", keys);
  fields.Enum<&F::Quick_slot_3>("Quick_slot_3", keys);
  fields.Enum<&F::Quick_slot_4>("Quick_slot_4", keys);
  fields.Enum<&F::Quick_slot_5>("Quick_slot_5", keys);
  fields.Enum<&F::Quick_slot_6>("Quick_slot_6", keys);
  fields.Enum<&F::Quick_slot_7>("Quick_slot_7", keys);
  fields.Enum<&F::Quick_slot_8>("Quick_slot_8", keys);
  fields.Enum<&F::Quick_slot_9>("Quick_slot_9", keys);
  // The tenth slot defaults to 27, the "0" key, although slots one to nine run from 28 to 36: "0"
  // comes before "1" in the name array.
  fields.Enum<&F::Quick_slot_10>("Quick_slot_10", keys);
  fields.Enum<&F::Remove_weapon_key>("Remove_weapon_key", keys);
  fields.Enum<&F::Inventory_select>("Inventory_select", keys);
  fields.Enum<&F::Inventory_cancel>("Inventory_cancel", keys);
  fields.Enum<&F::Inventory_use>("Inventory_use", keys);
  fields.Enum<&F::Camera_up>("Camera_up", keys);
  fields.Enum<&F::Camera_down>("Camera_down", keys);
  fields.Enum<&F::Camera_left>("Camera_left", keys);
  fields.Enum<&F::Camera_right>("Camera_right", keys);
  fields.Float<&F::Camera_keys_sensitivity>("Camera_keys_sensitivity");
  fields.Enum<&F::Quick_save>("Quick_save", keys);
  fields.Enum<&F::Quick_load>("Quick_load", keys);
  fields.Enum<&F::Screenshot>("Screenshot", keys);
  // Defaults to 0, the "(none)" entry, so this setting starts with no key assigned.
  fields.Enum<&F::Quick_slot_use_modifier>("Quick_slot_use_modifier", keys);
  fields.Enum<&F::Pickup_key>("Pickup_key", keys);
  fields.Enum<&F::Reload_key>("Reload_key", keys);
  fields.Section("Mouse");
  fields.Bool<&F::Invert_mouse>("Invert_mouse");
  fields.Bool<&F::Mouse_look>("Mouse_look");
  fields.Float<&F::Mouse_acceleration_limit>("Mouse_acceleration_limit");
  fields.Float<&F::Mouse_sensitivity>("Mouse_sensitivity");
  fields.Float<&F::Mouse_sensitivity_min>("Mouse_sensitivity_min");
  fields.Float<&F::Mouse_sensitivity_max>("Mouse_sensitivity_max");
  fields.Bool<&F::Smooth_mouse>("Smooth_mouse");
  fields.Float<&F::Mouse_smoothness>("Mouse_smoothness");
  fields.Section("Joystick");
  // Stored as the index of the name: 0 is "Not used", the default, and 2 is "Fwd/bkwd + Strafe".
  fields.Enum<&F::Analog_joystick>("Analog_joystick", kAnalogJoystickModes);
  fields.Float<&F::Analog_run_threshold>("Analog_run_threshold");
  fields.Float<&F::Analog_sneak_threshold>("Analog_sneak_threshold");
  fields.Float<&F::Analog_turn_threshold>("Analog_turn_threshold");
  fields.Float<&F::Dead_zone>("Dead_zone");
  fields.Float<&F::Saturation>("Saturation");
  fields.Section("User_interface");
  fields.Chars<&F::Logo_in_config_dialog>("Logo_in_config_dialog");
  fields.Chars<&F::Text_in_config_dialog>("Text_in_config_dialog");
  fields.Bool<&F::Block_user_interface>("Block_user_interface");
  fields.Section("Sound");
  fields.Bool<&F::Enable_sound_engine>("Enable_sound_engine");
  fields.Bool<&F::Sound_engine_on_high_priority>("Sound_engine_on_high_priority");
  fields.Float<&F::Music_volume>("Music_volume");
  fields.Float<&F::Sounds_volume>("Sounds_volume");
  fields.Float<&F::Speech_volume>("Speech_volume");
  fields.Bool<&F::Subtitle>("Subtitle");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CGameFeel, CFeel, DescribeGameFeel> kGameFeelRow("CGameFeel", 24);

}  // namespace
