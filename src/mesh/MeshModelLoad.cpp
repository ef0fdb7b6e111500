// The mesh model's loading dispatch: a template's model file is read from its binary cache when
// the cache may be used, else from its source, whose cache is then written. In the game's start
// mode every file comes out of the pak archives and no cache is written.
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "mesh/HrcNode.h"
#include "mesh/MeshException.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"

namespace {

struct sModelPath {
  explicit sModelPath(const char* path) : full(path ? path : "") {
    Sys_SplitPath(full, &drive, &folder, &base, &extension);
  }
  std::string Name() const { return base + extension; }
  // The cache beside a text model: the extension's first occurrence in the file name, and
  // everything after it, replaced.
  std::string MeshbinName() const {
    const std::string name = Name();
    const size_t at = extension.empty() ? std::string::npos : name.find(extension);
    return drive + folder + (at == std::string::npos ? name : name.substr(0, at)) + ".meshbin";
  }
  std::string full, drive, folder, base, extension;
};

// Hands a file the model used to the distribution build, or to the report when the build does
// not take it.
void RecordForDistribution(const std::string& path) {
  if (!gTemplatesPak.AddEntry(path.c_str(), true, false)) DistReportAddFile(path.c_str());
}

bool NobinFlagSet() {
  if (!gMainFeel) return false;
  const std::string flag = std::string(gMainFeel->GetGlobalsDirectory()) + "\\nobin";
  return FileExists(flag.c_str());
}

// A source file as text, from the data tree (sources never lie in the archives).
bool OpenSource(CDataFile& file, const std::string& path) {
  return gFileSystem.Open(file, nullptr, path.c_str(), DATA_QUIET);
}

// What every text-form model gets once read: its mount and named nodes, a pose and the rest
// bounding box (object lists bound their vertex records, the others their vectors).
void FinishTextModel(CMeshModel& model) {
  model.ResolveNamedNodes();
  model.Animate(nullptr, nullptr, nullptr);
  const bool objectList = model.kind == MESH_OBJECT_LIST || model.kind == MESH_OPTIMISED_LIST;
  model.ComputeBounds(objectList ? nullptr : model.vectors.data(), model.bounds);
  model.animatedBounds = model.bounds;
}

}  // namespace

bool WritesMeshbin(uint32_t kind) {
  return kind == MESH_HIERARCHICAL || kind == MESH_XSI_MODEL || kind == MESH_XSI_IMPORT ||
         kind == MESH_OBJECT_LIST || kind == MESH_OPTIMISED_LIST;
}

int CMeshModel::LoadCached(const char* path) {
  const sModelPath model(path);
  const bool gameMode = IsPakGameMode();
  const std::string name = model.Name();
  bool subObject = false;
  if (name.find(".xsi.") != std::string::npos) {
    LoadXsiSubObject(model.drive.c_str(), model.folder.c_str(), model.base.c_str(),
                     model.extension.c_str());
    subObject = true;
  } else if (const size_t at = name.find(".xs."); at != std::string::npos) {
    // The scene's name ends at ".xs"; the object's name is all that follows, dots included.
    LoadXsSubObject(model.drive.c_str(), model.folder.c_str(), name.substr(0, at + 3).c_str(),
                    name.substr(at + 3).c_str());
    subObject = true;
  }
  const std::string xbn = model.drive + model.folder + model.base + ".xbn";
  const bool xsi = model.extension == ".xsi";

  bool cached = false;
  if (xsi && (gameMode || !IsFileOlder(xbn.c_str(), model.full.c_str()))) {
    RecordForDistribution(xbn);
    cached = ReadXbn(xbn.c_str());
    if (cached) SortTrianglesByHeight();
    Animate(nullptr, nullptr, nullptr);
  }
  // A cache that was refused is written again from its source, as a missing one.
  if (!subObject && xsi && !cached && !gameMode) {
    CDataFile file;
    if (OpenSource(file, model.full)) {
      CTextReader reader(file.GetStream());
      const bool read = ReadXsiText(reader);
      file.Close();
      if (!read) {
        // No cache of a refused scene: the next load reads the source again.
        CConsole::print(1, "Refused the dotXSI model '%s'", model.full.c_str());
        return -1;
      }
      SortTrianglesByHeight();
      const float scale = owner ? owner->GetModelScale() : 1.0f;
      if (scale != 0) {
        for (Vector& n : influenceNormals) {
          n.x /= scale;
          n.y /= scale;
          n.z /= scale;
        }
      }
      Animate(nullptr, nullptr, nullptr);
      if (NobinFlagSet()) {
        CConsole::print(2, "'globals\\nobin' didnt allow to write XBN '%s'", model.full.c_str());
      } else {
        CConsole::print(2, "Compressing XSI to XBN '%s'", xbn.c_str());
        BuildEdges();
        UpdateShaderKindMask();
        BuildUVMap();
        Animate(nullptr, nullptr, nullptr);
        WriteXbn(xbn.c_str());
      }
      RecordForDistribution(xbn);
    }
  } else if (!subObject && !xsi) {
    Clear();
    const std::string meshbin = model.MeshbinName();
    CChunkFile cache;
    cache.Pak = &gTemplatesPak;
    bool read = false;
    if (cache.Open(CChunkFile::MODE_READ, meshbin.c_str())) {
      read = TransferMeshbin(cache);
      cache.Close();
      if (read) {
        RecordForDistribution(meshbin);
      } else {
        CConsole::print(1, "Refused the model cache '%s': %s", meshbin.c_str(), cacheFault);
      }
    }
    CDataFile file;
    if (read) {
      // The cache stands for the source.
    } else if (gameMode) {
      CConsole::print(2, "Couldn't load mesh from '%s'", meshbin.c_str());
    } else if (!OpenSource(file, model.full)) {
      CConsole::print(2, "Couldn't load mesh from '%s'", model.full.c_str());
    } else {
      CTextReader reader(file.GetStream());
      if (!ReadText(reader))
        CConsole::print(1, "Refused the model text '%s': %s", model.full.c_str(), cacheFault);
      file.Close();
      if (WritesMeshbin(kind)) {
        CChunkFile out;
        if (out.Open(CChunkFile::MODE_WRITE, meshbin.c_str())) {
          CConsole::print(2, "Compressing MESH %s to MESHBIN %s", model.full.c_str(),
                          meshbin.c_str());
          FinishTextModel(*this);
          BuildEdges();
          UpdateShaderKindMask();
          BuildUVMap();
          Animate(nullptr, nullptr, nullptr);
          TransferMeshbin(out);
          if (out.Close()) RecordForDistribution(meshbin);
        } else {
          CConsole::print(1, "Cannot create MESHBIN %s", meshbin.c_str());
        }
      }
    }
    FinishTextModel(*this);
  }

  BuildEdges();
  UpdateShaderKindMask();
  // A cache carries the layout its source was given: laying it out again would move nothing.
  if (hasLightmapUVs) uvMapBuilt = true;
  BuildUVMap();
  return Animate(nullptr, nullptr, nullptr);
}

int CMeshModel::Load(const char* path) {
  Clear();
  const sModelPath model(path);
  if (model.extension == ".xsi") return ImportXsi(path);
  throw MeshException("%s %s\n%s", "Unable to load model from", model.full.c_str(),
                      "Not a real .hrc?");
}

int CMeshModel::ImportXsi(const char* path) {
  CDataFile file;
  if (!path || !OpenSource(file, path)) return -1;
  bool read = false;
  {
    CTextReader reader(file.GetStream());
    read = ReadXsiText(reader);
  }
  file.Close();
  if (!read) {
    CConsole::print(1, "Refused the dotXSI model '%s'", path);
    return -1;
  }
  ImportMaterialTextures(materials, TEXTURE_CHARACTER, path);
  return 0;
}

void CMeshModel::Save(const char* path) {
  const sModelPath model(path);
  if (model.extension != ".xsi") {
    std::string text;
    WriteText(text);
    if (!gFileSystem.WriteAtomically(model.full.c_str(), text.data(), text.size()))
      CConsole::print(1, "Cannot write the model %s", model.full.c_str());
  }
  if (kind != MESH_OBJECT_LIST && kind != MESH_OPTIMISED_LIST) return;
  const std::string meshbin = model.MeshbinName();
  CChunkFile out;
  if (!out.Open(CChunkFile::MODE_WRITE, meshbin.c_str())) {
    CConsole::print(1, "Cannot create MESHBIN %s", meshbin.c_str());
    return;
  }
  TransferMeshbin(out);
  if (out.Close()) RecordForDistribution(meshbin);
}
