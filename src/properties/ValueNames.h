// Value-name tables that more than one class's choices share. The names only label the numbers
// that the text form carries; a shared table keeps one numbering wherever the names recur.
#pragma once

// Colour animation of lights, flares and billboards.
inline const char* const kAnimationModeNames[] = {"No animation", "Sine", "Random", "Square",
                                                  "Parent", nullptr};

// How particles and billboards blend into the frame.
inline const char* const kBlendFunctionNames[] = {
    "R_NONE",      "R_ADD",       "R_ADD_WITH_ALPHA",   "R_MODULATE",      "R_ALPHA",
    "R_INV_ALPHA", "R_SRC_ALPHA_ZERO", "R_MODULATE2", "R_MODULATE_ADD_SRC", "R_ONE_SRC_ALPHA",
    nullptr};

// The ammunition of weapons and weapon modules.
inline const char* const kDetonationTriggerNames[] = {
    "None", "Immediately at source", "Immediately at target", "Bullets (at contact with target)",
    nullptr};
inline const char* const kAdditionalEffectNames[] = {"None",
                                                     "Freeze enemy",
                                                     "Reduce sight range for a while",
                                                     "Reduce hearing range for a while",
                                                     "Set target on fire",
                                                     "Hypnosis",
                                                     "Poison",
                                                     "Forbid attack",
                                                     "Earth burning",
                                                     nullptr};
inline const char* const kSplashDamageNames[] = {"Square", "Linear", "Constant", nullptr};
inline const char* const kAmmoTrajectoryNames[] = {"None",      "Static",  "Linear",
                                                   "Heat-Seek", "Throwed", nullptr};
