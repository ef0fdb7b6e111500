// The numbers the character's two machines and its animation choice speak in: movement modes,
// the action modes the movement machine sets or frees, the animation flags and the standard
// animations. Scripts see the same names with the same values.
#pragma once

enum eMovementMode : int {
  MM_RUN = 0,
  MM_JUMP = 1,
  MM_CLIMB = 2,
  MM_SQUAT = 3,
  MM_JUMP_START = 4,
  MM_HYPNOTISED = 5,
  MM_PARALYZED = 6,
  MM_USER = 7,
  MM_FLY = 8,
  MM_FALL = 9,
  MM_JUMP_FINISH = 10,
  MM_FALL_FINISH = 11,
  MM_CLIMB_START = 12,
  MM_SQUAT_START = 13,
  MM_SQUAT_FINISH = 14,
  MM_PICKUP_GROUND = 15,
  MM_DROP_TO_GROUND = 16,
  MM_PRESS = 17,
  MM_DEAD = 18,
  MM_DEAD_HIT = 19,
  MM_ALIGN = 20,
  MM_CHANGE_START = 21,
  MM_CHANGE_END = 22,
  MM_COUNT = 23,
};

enum eActionMode : int {
  AM_FREE = 0,
  AM_IMPORTANT_MOVEMENT = 1,
  AM_HIDE_WEAPON = 2,
  AM_DRAW_WEAPON = 3,
  AM_ATTACK = 4,
  AM_BLOCK = 5,
  AM_RELOAD = 6,
  AM_DROWNING = 7,
  AM_HIT = 8,
  AM_ATTACK_EQUIVALENT = 9,
  AM_COUNT = 10,
};

enum eAnimationFlags : int {
  ACTANIM_LOOP = 0x1,
  ACTANIM_SOUND = 0x2,
  ACTANIM_RESTART = 0x4,
  ACTANIM_NOINTERP = 0x8,
  ACTANIM_SEQUENCE = 0x10,
  ACTANIM_IMMEDIATE = 0x20,
};

// The standard animations the engine itself asks for, by their index in the template's grid
// (the names scripts use); 139 and 140 stand for the override idle and attack animations.
enum eStandardAnimation : int {
  CategA_Idle = 0,
  CategA_Walk_F = 1,
  CategA_Sneak_F = 2,  // to -BR at 9, in the order F, B, L, R, FL, FR, BL, BR
  CategA_Run_F = 10,   // to -BR at 17
  CategA_Run_Attack_F = 18,
  CategA_Run_Attack_BR = 25,
  CategA_Turn_L = 26,
  CategA_Turn_R = 27,
  CategA_Squat_Up = 28,
  CategA_Squat_Down = 29,
  CategA_Squat_Idle = 30,
  CategA_Squat_F = 31,
  CategA_Squat_BR = 38,
  CategA_Squat_Turn_L = 39,
  CategA_Squat_Turn_R = 40,
  CategA_Fall = 41,
  CategA_Fall_End = 42,
  CategA_Fall_Short_End = 43,
  CategA_Jump_Up_1 = 44,
  CategA_Jump_Up_5 = 45,
  CategA_Jump_Up_Start = 46,
  CategA_Jump_Up_Middle = 47,
  CategA_Jump_Up_End = 48,
  CategA_Jump_Run_F_Start = 49,
  CategA_Jump_Run_F_Middle = 50,
  CategA_Jump_Run_F_End = 51,
  CategA_Jump_Run_B_Start = 52,
  CategA_Jump_Run_B_Middle = 53,
  CategA_Jump_Run_B_End = 54,
  CategA_Jump_Run_L_Start = 55,
  CategA_Jump_Run_L_Middle = 56,
  CategA_Jump_Run_L_End = 57,
  CategA_Jump_Run_R_Start = 58,
  CategA_Jump_Run_R_Middle = 59,
  CategA_Jump_Run_R_End = 60,
  CategA_Jump_Run_F_5 = 61,
  CategA_Jump_Run_B_5 = 62,
  CategA_Jump_Run_L_5 = 63,
  CategA_Jump_Run_R_5 = 64,
  CategA_Ladder_Up_Catch = 66,
  CategA_Ladder_Up_Climb = 67,
  CategA_Draw = 72,
  CategA_Hide = 73,
  CategA_Block = 74,
  CategA_Attack = 75,
  CategA_Attack_Special_1 = 76,
  CategA_IdleTargetting = 77,
  CategA_Squat_Idle_Targetting = 78,
  CategA_Reload = 79,
  CategA_Hit = 80,
  CategA_Dead_Hit = 81,
  CategA_Death = 82,
  CategA_Drowning = 83,
  CategA_Pickup_Ground = 84,
  CategA_Change_Start = 87,
  CategA_Change_End = 88,
  CategA_Press_Button = 89,
  CategA_Fly_F = 90,
  CategA_Idle_Activity = 91,
  CategA_wo_Ammo = 92,
  CategA_Attack_Sneak_F = 93,   // to -BR at 100, in the order F, B, L, R, FL, FR, BL, BR
  CategA_Attack_Run_F = 101,    // to -BR at 108
  CategA_Attack_Squat_F = 109,  // to -BR at 116
  CategA_Hit_Idle = 117,
  CategA_Idle_Dialog = 118,
  CategA_UltraSquat_Idle = 119,
  CategA_UltraSquat_F = 120,
  CategA_UltraSquat_BR = 127,
  CategA_UltraSquat_Turn_L = 128,
  CategA_UltraSquat_Turn_R = 129,
  CategA_Attack_UltraSquat_F = 130,  // to -BR at 137
  MAX_CATEG_A = 138,
  CategA_Override_Idle = 139,
  CategA_Override_Attack = 140,
};

// The movement flags a movement step is asked with (scripts see the same names), and the
// movement step's own settling flag, which no script passes: a step of 10 seconds that settles a
// character where it stands.
enum eMoveFlag : int {
  MOVE_FORWARD = 0x1,
  MOVE_BACKWARD = 0x2,
  MOVE_STRAFE_LEFT = 0x4,
  MOVE_STRAFE_RIGHT = 0x8,
  MOVE_ULTRASQUAT = 0x10,
  MOVE_JUMP = 0x40,
  MOVE_SQUAT = 0x100,
  MOVE_RUN = 0x200,
  MOVE_WALK = 0x400,
  MOVE_CRAWL = 0x20,
  MOVE_MAINTAIN_HEIGHT = 0x80,
  MOVE_TO_POINT = 0x800,
  MOVE_STRAIGHTLINE = 0x1000,
  MOVE_USE_LOS = 0x2000,
  MOVE_OUTSIDE = 0x4000,
  MOVE_CONSTANT_VELOCITY = 0x8000,
  MOVE_USE_NO_LOS = 0x10000,
  MOVE_DEST_ON_GROUND = 0x20000,
  MOVE_CLOSE_COMBAT = 0x40000,
  MOVE_EXEC_FULL_PATH = 0x80000,
  MOVE_TOWARDS = 0x100000,
  MOVE_USE_MIN_ALTITUDE = 0x200000,
  MOVE_PRECISE = 0x400000,
  MOVE_ULTRA_PRECISE = 0x800000,
  MOVE_NO_WAIT = 0x1000000,
  MOVE_USE_MARKS = 0x8000000,
  MOVE_SET_MARK = 0x10000000,
  MOVE_FACE_TARGET = 0x20000000,
  MOVE_ATTACK = 0x40000000,
};
// No script passes it: while a new path is asked for, the character stands instead of walking
// the old one.
constexpr int kMoveStandWhileAsking = 0x4000000;

// What TryToMoveTowardsPoint answers (scripts see the same names).
enum eTTMTPResult : int {
  TTMTP_FULFILLED = 0,
  TTMTP_CONTINUE = 1,
  TTMTP_NO_PATH_MOVEABLE_OBSTACLE = 2,
  TTMTP_NO_PATH_OBSTACLE = 3,
  TTMTP_CONTINUE_TOOLONG = 4,
};
constexpr int kSettleFlag = 0x2000000;

// The movement step's result bits: a character was hit (with 2 a non-player, 4 a player), the
// character did not move, a wall or object stopped it.
enum eObstacleFlag : int {
  OBSTACLE_CHARACTER = 0x1,
  OBSTACLE_NPC = 0x2,
  OBSTACLE_PLAYER = 0x4,
  OBSTACLE_NO_MOVEMENT = 0x8,
  OBSTACLE_WALL = 0x10,
};

// The direction code of the MOVE flags: 1 forward, 2 backward, 3 left, 4 right, 5 forward-left,
// 6 forward-right, 7 backward-left, 8 backward-right, 0 none; backward and sideways together win
// over the rest.
int MoveDirectionCode(int flags);

// The movement flags' bit of the ultra crouch.
constexpr int kUltraCrouchFlag = 0x10;
