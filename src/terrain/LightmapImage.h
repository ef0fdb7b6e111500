// The lightmap of one surface (a terrain block or one mesh of a mesh object): the GL texture the
// drawing binds and the file its computed image is saved to. The computation over the scene's
// lights and their shadow casters is world's (world/lightmaps/LightmapLights.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseObject;

// Object names become file names: one that could leave the lightmaps folder (empty, "..", a
// separator or a drive colon) names none.
bool IsPlainFileName(const char* name);

class CLightmapImage {
 public:
  // Shows the dummy texture until the lightmap pak uploads an image.
  CLightmapImage();
  // The texture goes with the image, unless it is the dummy's.
  virtual ~CLightmapImage();
  CLightmapImage(const CLightmapImage&) = delete;
  CLightmapImage& operator=(const CLightmapImage&) = delete;

  // The data path of the image file; empty when there is none to name (no scene folder, or a
  // name that would leave the lightmaps folder).
  virtual std::string GetFileName() const = 0;

  // Saves size x size RGBA floats (clamped to 0..1 in place) as a 32-bit TGA under the file
  // name: whether the file was written, so a computation can tell a lost lightmap from a
  // written one. The GL texture is not touched.
  bool Bake(float* pixels, int size);
  void DetachObject() { LastOccluder = nullptr; }

  uint32_t GLTexture = 0;
  bool Uploaded = false;
  // The occluder that last shadowed a point of this surface, tried first by the next shadow
  // test; only stored here.
  CBaseObject* LastOccluder = nullptr;
};
