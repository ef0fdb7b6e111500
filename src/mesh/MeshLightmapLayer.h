// What a mesh model's light-mapped draws read of the light map they draw with (a mesh object's
// light map, kept above the mesh): its texture, and the per-vertex colours that light a model
// drawn without the texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CMeshLightmapLayer {
 public:
  virtual ~CMeshLightmapLayer() = default;

  // The GL texture the light-mapped passes bind.
  virtual uint32_t GetLayerTexture() const = 0;

  // Per-vertex colours that light a model drawn without the texture: meant for a model of
  // vertexCount vertices, four bytes (R, G, B, A) each.
  int32_t vertexCount = 0;
  std::vector<uint8_t> vertexColours;

  // The colour array, or null when there is none or it holds fewer than vertexCount colours
  // (a short array would be read past its end).
  const uint8_t* Colours() const {
    const bool whole = vertexCount > 0 && vertexColours.size() >= 4 * size_t(vertexCount);
    return whole ? vertexColours.data() : nullptr;
  }
};
