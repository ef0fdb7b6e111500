// The "freespacemap.data" file: the map's triangles, leaves, triangle lists and sectors, written
// in version 19 and read in versions 16 to 19 (whose older forms keep the columns in a quadtree).
// Everything a file says is checked before it is used: a file that does not hold together
// leaves an empty map and an error line, never a half-read one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/ProgressScheme.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/MainFeel.h"

namespace {

constexpr int kOldestVersion = 16;
constexpr size_t kTriangleBytes = 36;
constexpr size_t kInfoBytes = 20;
constexpr size_t kLeafBytes = 12;
constexpr size_t kOldNodeBytes = 16;
constexpr size_t kSectorRecordBytes = 8 + sFsmSector::kCellBytes;
// Far above any scene's map (every sector present is 34 MB): a larger file is refused rather
// than read into memory.
constexpr size_t kMaxFileBytes = 256u << 20;

// A count of records of the given size that the bytes left can hold; false for a negative count
// or one that runs past the end.
bool FitsCount(const CFieldReader& reader, int32_t count, size_t recordBytes) {
  return count >= 0 && uint64_t(count) * recordBytes <= reader.Remaining();
}

// A run first .. first + count - 1 inside an array of size elements (an empty run anywhere in
// it).
bool RunInside(int32_t first, int32_t count, int32_t size) {
  return first >= 0 && count >= 0 && int64_t(first) + count <= size;
}

// A column's cells as stored: a column with leaves must name a run of the leaf array.
bool CellFits(const sFsmCell& cell, int32_t leaves) {
  return cell.count <= 0 || RunInside(cell.first, cell.count, leaves);
}


}  // namespace

bool CFreeSpaceMap::Load(const char* path) {
  gProgress.StartBlock(PB_FSMAP, 9);
  Clear(-1, -1);
  FilePath = path ? path : "";
  // In the game's start mode the front reads the map's packed form out of its own archive.
  std::string bytes;
  const eDataRead read =
      path ? gFileSystem.Read(nullptr, path, long(kMaxFileBytes), bytes, DATA_QUIET) : DATA_MISSING;
  if (read == DATA_MISSING) {
    CConsole::print("Freespace map loader: File %s does not exist.", path ? path : "");
    return false;
  }
  if (read != DATA_READ) {
    CConsole::print(1, "Freespace map %s cannot be read whole.", path);
    return false;
  }
  const bool loaded =
      LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
  DistReportAddFile(path);
  gProgress.NextElement();
  return loaded;
}

bool CFreeSpaceMap::LoadFromBytes(const uint8_t* data, size_t size, const char* path) {
  Clear(-1, -1);
  const char* shown = path ? path : "";
  CFieldReader reader(data, size);
  const uint8_t* magic = reader.Bytes(3);
  if (!magic || std::memcmp(magic, "FSM", 3) != 0) {
    CConsole::print(1, "Freespace map in unrecognized or unsupported format.");
    return false;
  }
  int32_t version = 0;
  if (!reader.I32(&version)) {
    CConsole::print(1, "Freespace map %s ends before its version.", shown);
    return false;
  }
  CConsole::print("Loading freespace map: ver. %d found, loader ver. %d...", version,
                  kFileVersion);
  if (uint32_t(version) < uint32_t(kOldestVersion)) {
    CConsole::print(1, "Freespace map in old format - cannot load.");
    return false;
  }
  if (uint32_t(version) > uint32_t(kFileVersion)) {
    CConsole::print(1, "Freespace map in unreleased format - cannot load.");
    return false;
  }
  // Any fault from here on empties the map again, sectors included.
  auto refuse = [&](const char* what) {
    Clear(-1, -1);
    CConsole::print(1, "Freespace map %s refused: %s.", shown, what);
    return false;
  };

  int32_t triangles = 0;
  if (!reader.I32(&triangles) || !FitsCount(reader, triangles, kTriangleBytes + kInfoBytes))
    return refuse("its triangle count does not fit the file");
  TriangleList.Triangles.Grow(triangles, true);
  for (sFsmTriangle& t : TriangleList.Triangles) {
    for (float* corner : {t.a, t.b, t.c})
      for (int k = 0; k < 3; ++k) reader.F32(&corner[k]);
  }
  TriangleList.Infos.Grow(triangles, true);
  for (sFsmTriangleInfo& info : TriangleList.Infos) {
    const uint8_t* head = reader.Bytes(4);
    if (!head) break;
    if (version == 16) {
      // The oldest form has no kind: the first byte is the material, the fourth is dropped.
      info.kind = 1;
      info.material = head[0];
      info.unused[0] = head[1];
      info.unused[1] = head[2];
    } else {
      info.kind = head[0];
      info.material = head[1];
      info.unused[0] = head[2];
      info.unused[1] = head[3];
    }
    reader.F32(&info.nx), reader.F32(&info.ny), reader.F32(&info.nz), reader.F32(&info.d);
  }
  Stamps.Grow(triangles, true);
  PathfinderContext.Stamps.Grow(triangles, true);

  const uint8_t* oldNodes = nullptr;
  int32_t oldNodeCount = 0;
  if (version < kFileVersion) {
    if (!reader.I32(&oldNodeCount) || !FitsCount(reader, oldNodeCount, kOldNodeBytes))
      return refuse("its node count does not fit the file");
    oldNodes = reader.Bytes(size_t(oldNodeCount) * kOldNodeBytes);
  }

  int32_t leaves = 0;
  if (!reader.I32(&leaves) || !FitsCount(reader, leaves, kLeafBytes))
    return refuse("its leaf count does not fit the file");
  Leaves.Grow(leaves, true);
  for (sFsmLeaf& leaf : Leaves) {
    const uint8_t* heights = reader.Bytes(4);
    if (!heights) break;
    leaf.bottom = LoadU16(heights);
    leaf.top = LoadU16(heights + 2);
    reader.I32(&leaf.first), reader.I32(&leaf.count);
    if (leaf.bottom > leaf.top || leaf.top >= kOutside)
      return refuse("a leaf's heights lie outside the map");
  }
  int32_t indices = 0;
  if (!reader.I32(&indices) || !FitsCount(reader, indices, 4))
    return refuse("its index count does not fit the file");
  Indices.Grow(indices, true);
  for (int32_t& index : Indices) {
    reader.I32(&index);
    if (index < 0 || index >= triangles) return refuse("an index names no triangle");
  }
  for (const sFsmLeaf& leaf : Leaves)
    if (!RunInside(leaf.first, leaf.count, indices))
      return refuse("a leaf's list runs outside the index array");
  if (!reader.Ok()) return refuse("it ends early");

  if (version < kFileVersion) {
    if (!ConvertOldSectors(oldNodes, oldNodeCount)) return refuse("its column tree is broken");
  } else {
    int32_t sectors = 0;
    if (!reader.I32(&sectors) || !FitsCount(reader, sectors, kSectorRecordBytes))
      return refuse("its sector count does not fit the file");
    if (sectors > 0 && !OwnsSectors())
      CConsole::print(2, "Freespace map %s: no terrain holds its sectors; columns left empty.",
                      shown);
    for (int32_t s = 0; s < sectors; ++s) {
      int32_t sx = 0, sz = 0;
      reader.I32(&sx), reader.I32(&sz);
      if (sx < 0 || sx >= kSectors || sz < 0 || sz >= kSectors)
        return refuse("a sector lies outside the terrain");
      sFsmCell cells[sFsmSector::kColumns];
      for (sFsmCell& cell : cells) {
        reader.I32(&cell.first), reader.I32(&cell.count);
        if (!CellFits(cell, leaves)) return refuse("a column's leaves run outside the leaf array");
      }
      if (sFsmSector* sector = MakeSector(sx, sz)) {
        std::memcpy(sector->Cells, cells, sizeof cells);
        for (auto& mark : sector->Marks) mark.store(0, std::memory_order_relaxed);
      }
    }
    if (!reader.Ok()) return refuse("it ends early");
  }
  return true;
}

bool CFreeSpaceMap::ConvertOldSectors(const uint8_t* nodes, int count) {
  for (int sx = 0; sx < kSectors; ++sx)
    for (int sz = 0; sz < kSectors; ++sz) FreeSector(sx, sz);
  // The tree is walked from the root with the column range each node stands for: a child takes
  // the part of its parent's range on its side of the split. Every column lands where the
  // column-by-column descent of the old loader would take it, and each node is entered once in
  // a sound tree, so more visits than nodes mean a node is reached twice (a cycle).
  struct sRange {
    int node, x0, x1, z0, z1;  // x0 .. x1 - 1, z0 .. z1 - 1
  };
  constexpr int kCells = kSectors * kSectorColumns;
  std::vector<sRange> pending;
  if (count > 0) pending.push_back({0, 0, kCells, 0, kCells});
  int visits = 0;
  bool sound = true;
  while (!pending.empty() && sound) {
    const sRange range = pending.back();
    pending.pop_back();
    if (++visits > count) {
      sound = false;
      break;
    }
    const uint8_t* node = nodes + size_t(range.node) * 16;
    if (node[0] == 1) continue;  // nothing below
    const int splitX = LoadU16(node + 2), splitZ = LoadU16(node + 4);
    const int32_t children = LoadI32(node + 8);
    if (LoadU16(node + 6) != 0) {
      if (children < 0 || int64_t(children) + 3 >= count) {
        sound = false;
        break;
      }
      for (int k = 0; k < 4; ++k) {
        sRange child{children + k, range.x0, range.x1, range.z0, range.z1};
        if (k & 1)
          child.x0 = std::max(child.x0, splitX);
        else
          child.x1 = std::min(child.x1, splitX);
        if (k & 2)
          child.z0 = std::max(child.z0, splitZ);
        else
          child.z1 = std::min(child.z1, splitZ);
        if (child.x0 < child.x1 && child.z0 < child.z1) pending.push_back(child);
      }
      continue;
    }
    const sFsmCell cell{children, LoadI32(node + 12)};
    if (!CellFits(cell, Leaves.count)) {
      sound = false;
      break;
    }
    for (int x = range.x0; x < range.x1; ++x) {
      for (int z = range.z0; z < range.z1; ++z) {
        sFsmSector* sector = MakeSector(x / kSectorColumns, z / kSectorColumns);
        if (!sector) break;
        sector->Cells[sFsmSector::ColumnIndex(x, z)] = cell;
      }
    }
  }
  if (!sound) {
    for (int sx = 0; sx < kSectors; ++sx)
      for (int sz = 0; sz < kSectors; ++sz) FreeSector(sx, sz);
    return false;
  }
  CConsole::print("FSM2TOI converter: old size = %d bytes", 16 * count + 12);
  CConsole::print("FSM2TOI converter: new size = %d bytes", int(GetSectorsMemorySize()));
  return true;
}

void CFreeSpaceMap::WriteBytes(std::string& out) const {
  const int triangles = TriangleList.Triangles.count;
  const int sectors = GetSectorCount();
  out.assign(3 + 4 * 2 + size_t(triangles) * (kTriangleBytes + kInfoBytes) + 4 +
                 size_t(Leaves.count) * kLeafBytes + 4 + size_t(Indices.count) * 4 + 4 +
                 size_t(sectors) * kSectorRecordBytes,
             '\0');
  CFieldWriter writer(&out[0], out.size());
  writer.Text("FSM", 3);
  writer.I32(kFileVersion);
  writer.I32(triangles);
  for (const sFsmTriangle& t : TriangleList.Triangles)
    for (const float* corner : {t.a, t.b, t.c})
      for (int k = 0; k < 3; ++k) writer.F32(corner[k]);
  for (int i = 0; i < triangles && i < TriangleList.Infos.count; ++i) {
    const sFsmTriangleInfo& info = TriangleList.Infos.data[i];
    writer.U32(uint32_t(info.kind) | uint32_t(info.material) << 8 |
               uint32_t(info.unused[0]) << 16 | uint32_t(info.unused[1]) << 24);
    writer.F32(info.nx), writer.F32(info.ny), writer.F32(info.nz), writer.F32(info.d);
  }
  writer.I32(Leaves.count);
  for (const sFsmLeaf& leaf : Leaves) {
    writer.U32(uint32_t(leaf.bottom) | uint32_t(leaf.top) << 16);
    writer.I32(leaf.first), writer.I32(leaf.count);
  }
  writer.I32(Indices.count);
  for (int32_t index : Indices) writer.I32(index);
  writer.I32(sectors);
  for (int sx = 0; sx < kSectors; ++sx) {
    for (int sz = 0; sz < kSectors; ++sz) {
      const sFsmSector* sector = GetSector(sx, sz);
      if (!sector) continue;
      writer.I32(sx), writer.I32(sz);
      for (const sFsmCell& cell : sector->Cells) writer.I32(cell.first), writer.I32(cell.count);
    }
  }
  out.resize(writer.Tell());
}

bool CFreeSpaceMap::Save(const char* path) {
  std::string bytes;
  WriteBytes(bytes);
  if (!path || !gFileSystem.WriteAtomically(path, bytes.data(), bytes.size())) {
    CConsole::print(1, "Error: freespace map %s could not be written.", path ? path : "");
    return false;
  }
  return true;
}

void CFreeSpaceMap::SerializeFile(CChunkFile& file) {
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : "";
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    char path[CChunkFile::kRelativePathSize] = "";
    std::snprintf(path, sizeof path, "%s", FilePath.c_str());
    file.ItemRelativePath("File", path, sizeof path, scenes.c_str());
    return;
  }
  char stored[CChunkFile::kRelativePathSize] = "";
  file.ItemString("File", stored, sizeof stored);
  if (!file.ItemFound()) return;
  Clear(-1, -1);
  FilePath.clear();
  if (!stored[0]) return;
  // Only a file below the scenes folder: a step up, a drive or a path that does not start with
  // a separator could name any file.
  const bool below = (stored[0] == '\\' || stored[0] == '/') && IsNameKeptInsideFolder(stored + 1);
  if (!below) {
    CConsole::print(1, "Error: saved game names the freespace map \"%s\" outside the scenes folder.",
                    stored);
    return;
  }
  Load((scenes + stored).c_str());
}
