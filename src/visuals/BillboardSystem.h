// The billboard system: one textured quad with its look, its colour animation and its texture
// animation. It is an item of its own, embedded by value in the billboard object and the
// billboard-system template, whose text carries its fields among their own. So far its
// settings, its texture, its restart, its bounds and its saved items; building, animating and
// drawing the quad come with the billboards, and until then those operations only count their
// calls and keep their arguments, which is what the owners' tests look at.
#pragma once

#include <string>

#include "properties/Item.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CChunkFile;

class CBillboardSystem : public CItem {
  ITEM_CLASS(CBillboardSystem)

  CBillboardSystem() = default;
  // Releases the texture slot.
  ~CBillboardSystem() override;
  CBillboardSystem(const CBillboardSystem&) = delete;
  CBillboardSystem& operator=(const CBillboardSystem&) = delete;

  // Current colour = Color; the texture of Texture_file (none: slot 0) loaded with a bind
  // reference, the old slot released.
  void Refresh();
  void ReleaseTexture();
  // The animation starts over at the time (counter ticks), less Flare_animation_time_offset.
  void Restart(int64_t now);
  void Update(int64_t now);
  void Draw();
  // In the owner's space; around the camera the whole world square.
  void GetBounds(CBoundingBox& box) const;
  // The prepared quad under the matrix; Clear drops it.
  void BuildMesh(bool aroundCamera, const Matrix& matrix, bool fog);
  void DrawMesh(float alpha);
  void Clear();
  // "bs_1": the 256 bytes from the block marker through the range; "tx_f": the texture file.
  void Save(CChunkFile& file);
  // Any colour or texture animation to run each frame.
  bool Animates() const;

  static constexpr int kSavedBlockSize = 256;
  static constexpr float kWorldSize = 10240.0f;

  enum : int32_t { ANIMATION_NONE = 0 };

  enum : int32_t {
    FACE_NONE = 0,
    FACE_ROTATE_XYZ = 1,
    FACE_ROTATE_Y = 2,
    FACE_ROTATE_X = 3,
    FACE_ROTATE_Z = 4
  };

  // The property block, in schema order; the saved block "bs_1" starts at its marker.
  std::string Texture_file;
  int32_t s_billboardsystem_blk1_begin = 0;
  int32_t Face_camera = FACE_ROTATE_XYZ;
  int32_t Two_sided = 0;
  int32_t Rnd_pos_around_camera = 0;
  Vector Color{1, 1, 1, 1};
  float Tiles = 1.0f;
  float Size = 10.0f;   // half the width
  float Aspect = 1.0f;  // half the height is Size times Aspect
  float Offset = 0.0f;
  int32_t Alpha_test = 0;
  int32_t Fogged = 1;
  int32_t Clamp_texture = 0;
  int32_t Blend_function = 2;  // "R_ADD_WITH_ALPHA"
  float Texture_center_U = 0.5f;
  float Texture_center_V = 0.5f;
  int32_t Flare_animation_mode = 0;
  float Flare_animation_square_fill = 0.5f;
  float Flare_animation_cycle_time = 1.0f;
  float Delay_time_after_cycle = 0.0f;
  float Delay_time_after_cycle_rnd = 0.0f;
  float Flare_animation_time_offset = 0.0f;
  Vector Flare_secondary_color{1, 1, 1, 0.1f};
  float Texture_U_drift = 0.0f;
  float Texture_V_drift = 0.0f;
  float Texture_rotation = 0.0f;
  int32_t Texture_U_repeat = 0;
  int32_t Texture_V_repeat = 0;
  float Texture_animation_cycles = 0.0f;

  // Run-time state, saved in "bs_1" after the properties.
  int64_t lastChangeTime = 0;
  int64_t startTime = 0;
  int64_t cycleStart = 0;
  Vector currentColor{0, 0, 0, 0};
  float currentU = 0.0f;
  float currentV = 0.0f;
  float currentRotation = 0.0f;
  Matrix placementMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 250, 0, 0, 1};
  float range = 250.0f;
  int32_t textureSlot = 0;
  bool meshBuilt = false;

  // What the owners' calls brought so far.
  int BuildMeshCalls = 0;
  bool LastAroundCamera = false;
  Matrix LastMeshMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int UpdateCalls = 0;
  int64_t LastUpdateTime = 0;
  int DrawMeshCalls = 0;
  float LastAlpha = 0.0f;
  int DrawCalls = 0;
  int RefreshCalls = 0;
};

void DescribeBillboardSystem(CSchemaBuilder<CBillboardSystem>& fields);
