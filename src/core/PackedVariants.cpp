#include "core/PackedVariants.h"

#include <algorithm>
#include <cstring>

#include "platform/Ascii.h"

const char* const kPakArchiveNames[PAK_ARCHIVE_COUNT] = {
    "templates", "lightmaps", "freespacemaps", "textures", "sounds", "scenes", "globals"};

const sPackedVariant kPackedVariants[] = {
    // The scene text is read compressed; the plain text stays beside it for the tools.
    {"scene.sce", nullptr, "scene.scb", PAK_SCENES, PACKED_GZIP_MEMBER, PAK_SCENES, true},
    {"terrain.data", nullptr, nullptr, PAK_SCENES, PACKED_GZIP_MEMBER, PAK_SCENES, false},
    // The free-space map goes to an archive of its own; the scene keeps its plain copy.
    {"freespacemap.data", nullptr, "freespacemap.dataz", PAK_FREESPACEMAPS, PACKED_GZIP_MEMBER,
     PAK_SCENES, true},
    {".texture", nullptr, nullptr, PAK_TEXTURES, PACKED_GZIP_MEMBER, PAK_TEXTURES, false},
    // The fonts of the user interface are read whole and expanded in memory.
    {".ttf", "ui", nullptr, PAK_TEXTURES, PACKED_GZIP_MEMBER, PAK_TEXTURES, false},
    // The lightmap computation writes each pak twice, plainly and as ".pkz".
    {".pak", "lightmaps", ".pkz", PAK_LIGHTMAPS, PACKED_GZIP_MEMBER, -1, false},
};
const int kPackedVariantCount = int(sizeof kPackedVariants / sizeof kPackedVariants[0]);

namespace {

bool EqualsNoCaseAt(const std::string& text, size_t at, const char* pattern) {
  const size_t length = std::strlen(pattern);
  if (at > text.size() || text.size() - at != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (AsciiLower(text[at + i]) != AsciiLower(pattern[i])) return false;
  return true;
}

// Where the file name begins, and where its folder's name begins.
size_t NameStart(const std::string& path, size_t end) {
  const size_t separator = end == 0 ? std::string::npos : path.find_last_of("\\/", end - 1);
  return separator == std::string::npos ? 0 : separator + 1;
}

// Where the matched part of the path begins, or npos.
size_t MatchAt(const sPackedVariant& variant, const std::string& path) {
  const size_t name = NameStart(path, path.size());
  const size_t length = std::strlen(variant.name);
  const size_t at = variant.name[0] == '.' ? path.size() - std::min(length, path.size()) : name;
  if (at < name || !EqualsNoCaseAt(path, at, variant.name)) return std::string::npos;
  if (variant.folder) {
    if (name == 0) return std::string::npos;
    const size_t folder = NameStart(path, name - 1);
    if (!EqualsNoCaseAt(path.substr(0, name - 1), folder, variant.folder))
      return std::string::npos;
  }
  return at;
}

}  // namespace

const sPackedVariant* FindPackedVariant(const std::string& path) {
  for (const sPackedVariant& variant : kPackedVariants)
    if (MatchAt(variant, path) != std::string::npos) return &variant;
  return nullptr;
}

std::string PackedVariantPath(const sPackedVariant& variant, const std::string& path) {
  const size_t at = MatchAt(variant, path);
  if (at == std::string::npos || !variant.packedName) return path;
  return path.substr(0, at) + variant.packedName;
}
