/*
 * Keeps a surface's texture name on the dummy until something replaces it, and turns computed
 * float pixels into a TGA at the path the derived class names. The two free functions serve those
 * names: one rejects object names unfit for a file name, the other builds a terrain block's path.
 */
#include "terrain/LightmapImage.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "properties/MainFeel.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "terrain/TerrainLightmap.h"

CLightmapImage::CLightmapImage()
    : GLTexture(gTextureManager ? gTextureManager->GetGLName(TEXTURE_SLOT_DUMMY) : 0) {}

CLightmapImage::~CLightmapImage() {
  if (gTextureManager) gTextureManager->DeleteIfNotDummy(GLTexture);
}

bool CLightmapImage::Bake(float* pixels, int size) {
  const std::string path = GetFileName();
  if (path.empty() || !pixels || size <= 0 || size > IMAGE_MAX_SIDE) {
    CConsole::print(1, "Cannot bake the lightmap '%s' of size %d", path.c_str(), size);
    return false;
  }
  CImage image;
  image.CreateFromFloats(pixels, size, size, 32);
  return image.SaveTGA(path.c_str());
}

bool IsPlainFileName(const char* name) {
  if (!name || !*name || std::strstr(name, "..")) return false;
  return !std::strpbrk(name, "\\/:");
}

std::string TerrainLightmapFileName(int bx, int bz, const char* extension) {
  const char* folder = GetSceneLightmapsDirectory();
  if (!folder) return std::string();
  char path[1024];
  // The numbers are padded with a space to two places: block 3, 12 gives "terrain. 3.12." before
  // the extension.
  std::snprintf(path, sizeof path, "%s\\terrain.%2d.%2d.%s", folder, bx, bz, extension);
  return path;
}
