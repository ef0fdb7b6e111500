// The billboard system: one textured quad with its look, its colour animation and its texture
// animation. It is an item of its own, embedded by value in the billboard object, the
// billboard-system template and object, and the billboard effect kinds, whose texts carry its
// fields among their own. It draws either at once through the sprite helpers (Draw) or as a
// prepared quad mesh with its render item through the render queue (BuildMesh, DrawMesh).
#pragma once

#include <memory>
#include <string>

#include "properties/Item.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CChunkFile;
class CRenderShader;
class CVertexData;

class CBillboardSystem : public CItem {
  ITEM_CLASS(CBillboardSystem)

  CBillboardSystem();
  // Releases the texture slot; the mesh and its render item go with the system.
  ~CBillboardSystem() override;
  CBillboardSystem(const CBillboardSystem&) = delete;
  CBillboardSystem& operator=(const CBillboardSystem&) = delete;

  // Current colour = Color; the texture of Texture_file (none: slot 0) loaded with a bind
  // reference, the old slot released.
  void Refresh();
  void ReleaseTexture();
  // The animation starts over at the time (counter ticks), less Flare_animation_time_offset.
  void Restart(int64_t now);
  // The texture drifts and the colour animation at the time (counter ticks).
  void Update(int64_t now);
  // At once, at the current modelview origin, through the sprite helpers.
  void Draw();
  // In the owner's space; around the camera the whole world square.
  void GetBounds(CBoundingBox& box) const;
  // The quad mesh and its render item, under the matrix, which must outlive them (the owner's
  // world matrix or the system's own placement): the mesh keeps it as its transform, so the
  // quad follows the owner without being built again.
  void BuildMesh(bool aroundCamera, const Matrix& matrix, bool fog);
  // The render item in the current colour, its alpha times the given one, to the render queue.
  void DrawMesh(float alpha);
  // Drops the mesh and its render item.
  void Clear();
  bool HasMesh() const { return renderItem != nullptr; }
  const CVertexData* GetMesh() const { return mesh.get(); }
  CRenderShader* GetRenderItem() const { return renderItem.get(); }
  // "bs_1": the 256 bytes from the block marker through the range; "tx_f": the texture file.
  void Save(CChunkFile& file);
  // Any colour or texture animation to run each frame.
  bool Animates() const;
  // Whether the frame animation runs: a rate and at least one frame across and down.
  bool HasFrameAnimation() const;
  // The frame shown at a time in seconds: trunc(rate x seconds) mod (across x down), taken in
  // 64 bits so long games and large sheets overflow nothing; 0 for a time or rate that is not
  // finite.
  int64_t FrameAt(double seconds) const;

  static constexpr int kSavedBlockSize = 256;
  static constexpr float kWorldSize = 10240.0f;

  enum : int32_t {
    ANIMATION_NONE = 0,
    ANIMATION_SINE = 1,
    ANIMATION_RANDOM = 2,
    ANIMATION_SQUARE = 3,
    ANIMATION_PARENT = 4
  };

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

 private:
  std::unique_ptr<CVertexData> mesh;
  std::unique_ptr<CRenderShader> renderItem;
};

void DescribeBillboardSystem(CSchemaBuilder<CBillboardSystem>& fields);
