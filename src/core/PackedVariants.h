// The packed forms the game's archives keep of data files. One table serves the archive builder
// (what it writes for a file of the data folder) and the file-system front (where, in the game's
// start mode, it finds the bytes of the file a loader names), so the two never disagree.
#pragma once

#include <string>

// The seven archives, in the order the builder writes them.
enum ePakArchive {
  PAK_TEMPLATES,
  PAK_LIGHTMAPS,
  PAK_FREESPACEMAPS,
  PAK_TEXTURES,
  PAK_SOUNDS,
  PAK_SCENES,
  PAK_GLOBALS,
  PAK_ARCHIVE_COUNT
};
extern const char* const kPakArchiveNames[PAK_ARCHIVE_COUNT];

enum ePackedForm {
  PACKED_GZIP_MEMBER,  // one length-prefixed gzip member (core/GzStream.h) of the file's bytes
};

// A data file the archives keep in a packed form, under its own name or another.
struct sPackedVariant {
  const char* name;        // the file a loader names: a whole file name, or an ending ('.' first)
  const char* folder;      // the folder it must lie in directly; null: any
  const char* packedName;  // the name (or ending) the archive keeps; null: the file's own
  ePakArchive archive;     // the archive that keeps the packed form
  ePackedForm form;
  // The builder packs the plain file of this archive's folders into the form. -1: the data
  // folder already holds the packed file (the editor writes it), which the builder copies as it
  // is.
  int builtFrom;
  bool plainKept;  // the plain file goes into its archive as well, as it is
};

// The rows, in the order the builder applies them.
extern const sPackedVariant kPackedVariants[];
extern const int kPackedVariantCount;

// The row that holds for a data path (backslashes or slashes, any case), or null.
const sPackedVariant* FindPackedVariant(const std::string& path);
// The path under which the archive keeps the packed form.
std::string PackedVariantPath(const sPackedVariant& variant, const std::string& path);
