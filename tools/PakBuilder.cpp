// Packs a data folder into the game's seven pak archives:
//   dunvarrow_pak <data folder> <output folder>
// Each file goes to the archive of the folder it lies in (templates, textures, sounds, scenes,
// lightmaps, free-space maps; everything else to globals), except compiled scripts: the game
// reads every ".luc" through the globals archive, a scene's own included; of a scene's Lightmaps
// folder only the ".pkz" lightmap paks are packed; of the models and animations only their
// binary caches (".xbn", ".xsi.bin", ".meshbin", in the templates archive), never the dotXSI
// or model text sources; a scene's template folders go to the templates archive. The packed forms
// the game reads (a scene's text as "scene.scb", its terrain data and free-space map, the
// compressed textures, the interface's ".ttf" fonts, all as gzip members) are written as the
// table of core/PackedVariants.h says. Archives lying in the data folder's top level are not packed again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/PackedVariants.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

namespace {

enum eArchive {
  TEMPLATES = PAK_TEMPLATES,
  LIGHTMAPS = PAK_LIGHTMAPS,
  FREESPACEMAPS = PAK_FREESPACEMAPS,
  TEXTURES = PAK_TEXTURES,
  SOUNDS = PAK_SOUNDS,
  SCENES = PAK_SCENES,
  GLOBALS = PAK_GLOBALS,
  COUNT = PAK_ARCHIVE_COUNT
};

std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool EndsWith(const std::string& text, const char* end) {
  size_t length = std::strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// components: the lower-case folders and name of the file below the data folder.
eArchive ArchiveFor(const std::vector<std::string>& components) {
  const std::string& name = components.back();
  if (EndsWith(name, ".luc")) return GLOBALS;
  for (const std::string& component : components) {
    // The game reads a scene's lightmaps from its ".pkz" paks alone; the pictures they were
    // built from (and their compressed forms) are the editor's.
    if (component == "lightmaps") return EndsWith(name, ".pkz") ? LIGHTMAPS : COUNT;
  }
  // Models and animations reach the game as the caches the engine wrote from their dotXSI and
  // model text sources, read through the templates archive; the sources stay behind.
  if (EndsWith(name, ".xsi") || EndsWith(name, ".mesh")) return COUNT;
  if (EndsWith(name, ".xsi.bin") || EndsWith(name, ".xbn") || EndsWith(name, ".meshbin"))
    return TEMPLATES;
  if (EndsWith(name, ".pkz")) return LIGHTMAPS;
  if (EndsWith(name, ".dataz")) return FREESPACEMAPS;
  if (components.size() < 2) return GLOBALS;
  const std::string& top = components.front();
  if (top == "templates") return TEMPLATES;
  if (top == "textures" || top == "compressed textures" || top == "terrain textures" ||
      top == "compressed terrain textures")
    return TEXTURES;
  if (top == "sounds") return SOUNDS;
  // The video player opens a path: the movies folder stays beside the archives, unpacked.
  if (top == "video") return COUNT;
  // A scene's own templates (imported sub-objects, merged hierarchies) are registered from the
  // templates archive like every other template.
  if (top == "scenes" && components.size() >= 4 && EndsWith(name, ".tmpdata")) {
    const std::string& folder = components[2];
    if (folder == "xsi" || folder == "xs_templates" || folder == "objlst_templates")
      return TEMPLATES;
  }
  if (top == "scenes") return SCENES;
  return GLOBALS;
}

struct sPackedFile {
  std::string source;  // real path
  std::string entry;   // relative data path with backslashes, from the data folder's end
  bool compress;
  eArchive archive;
};

void Collect(const std::string& folder, const std::string& relative,
             std::vector<std::string>& components, std::vector<sPackedFile>* files) {
  std::vector<std::string> names;
  Sys_ListFolder(folder, &names);
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    SysFileInfo info;
    if (!Sys_GetFileInfo(path, &info, false) || info.isLink) continue;
    components.push_back(Lower(name));
    if (info.isFolder) {
      Collect(path, relative + "\\" + name, components, files);
    } else if (!(components.size() == 1 && EndsWith(components.back(), ".pak"))) {
      eArchive archive = ArchiveFor(components);
      if (archive == COUNT) {
        components.pop_back();
        continue;
      }
      const std::string entry = relative + "\\" + name;
      const sPackedVariant* variant = FindPackedVariant(entry);
      if (!variant || variant->builtFrom != archive) {
        files->push_back({path, entry, false, archive});
      } else {
        // The packed form follows the plain file, or takes its place.
        if (variant->plainKept) files->push_back({path, entry, false, archive});
        files->push_back({path, PackedVariantPath(*variant, entry),
                          variant->form == PACKED_GZIP_MEMBER, eArchive(variant->archive)});
      }
    }
    components.pop_back();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data folder> <output folder>\n", argv[0]);
    return 2;
  }
  std::string data = argv[1];
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  std::string output = argv[2];

  // The settings' data folder key holds 260 characters; entry names are what follows it.
  if (data.size() > 260) {
    std::fprintf(stderr, "data folder path too long: %s\n", data.c_str());
    return 1;
  }
  gFileSystem.SetDataRoot(data.c_str());
  gDistReport = true;

  std::vector<sPackedFile> files;
  std::vector<std::string> components;
  Collect(data, "", components, &files);

  int failures = 0;
  for (int archive = 0; archive < COUNT; archive++) {
    CPakFile pak;
    std::string path = output + "/" + kPakArchiveNames[archive] + ".pak";
    if (!pak.CreateEmpty(path.c_str())) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      failures++;
      continue;
    }
    int count = 0;
    for (const sPackedFile& file : files) {
      if (file.archive != archive) continue;
      std::string full = data + file.entry;
      if (!pak.AddFileToSession(file.source.c_str(), file.compress, full.c_str())) failures++;
      count++;
    }
    if (!pak.WriteDirectory()) failures++;
    std::printf("%s: %d entries\n", path.c_str(), count);
  }
  return failures == 0 ? 0 : 1;
}
