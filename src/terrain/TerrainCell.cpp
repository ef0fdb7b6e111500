// A cell's texture references and its records in "terrain.data" and container text.
#include <cmath>
#include <cstdio>

#include "core/LittleEndian.h"
#include "core/TextReader.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

namespace {

// Without a texture manager no slot is valid, so callers need no separate check before releasing.
bool InSlots(int slot) {
  return gTextureManager && slot >= 0 && slot < int(gTextureManager->Slots.size());
}

void ReleaseSlot(int slot) {
  if (!InSlots(slot)) return;
  CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
  texture.FreeImage();
  texture.Release();
}

// The slot the manager hands back (its dummy after a failed load, -1 for no such slot) replaces
// the stored one.
int16_t AcquireSlot(int slot, int32_t& glName) {
  // The manager must exist here, which LoadTextures checks beforehand. If the returned slot is out
  // of range, glName keeps its former value while the slot number is still passed back.
  const int loaded = gTextureManager->Load(slot, 0);
  if (InSlots(loaded)) {
    gTextureManager->Slots[size_t(loaded)].Bind();
    glName = int32_t(gTextureManager->GetGLName(loaded));
  }
  return int16_t(loaded);
}

void Append16(std::string& out, uint16_t value) {
  uint8_t bytes[2];
  StoreU16(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 2);
}

bool Read16(CFieldReader& in, uint16_t& value) {
  const uint8_t* bytes = in.Bytes(2);
  if (!bytes) return false;
  value = LoadU16(bytes);
  return true;
}

}  // namespace

// Numbers outside the table become slot 0, which for a second texture means none.
int16_t TextureSlotOfNumber(const std::vector<int>& table, int number) {
  if (number < 0 || number >= int(table.size())) return 0;
  return int16_t(table[size_t(number)]);
}

int TextureNumberOfSlot(const std::vector<int>& numbers, int slot) {
  if (slot < 0 || slot >= int(numbers.size())) return 0;
  return numbers[size_t(slot)];
}

void sTerrainCell::ReleaseTextures() {
  // The flag pairs each release with one earlier load, so a second call does nothing and a cell
  // that never loaded gives nothing back.
  if (!TexturesHeld) return;
  ReleaseSlot(BaseTexture);
  if (SecondTexture != 0) ReleaseSlot(SecondTexture);
  TexturesHeld = false;
}

void sTerrainCell::LoadTextures() {
  if (!gTextureManager) return;
  // The old references go first, because the loads below may overwrite the slot numbers needed to
  // release them.
  ReleaseTextures();
  BaseTexture = AcquireSlot(BaseTexture, BaseGLName);
  if (SecondTexture != 0) SecondTexture = AcquireSlot(SecondTexture, SecondGLName);
  TexturesHeld = true;
}

void sTerrainCell::SetBaseTexture(int slot, CTerrain* terrain) {
  if (slot == BaseTexture) return;
  MarkBlockStale(terrain);
  // Remembered before the release clears it. The release has to come before the new slot is
  // stored, or it would drop a reference on the wrong texture. A cell that held nothing just
  // records the number.
  const bool held = TexturesHeld;
  ReleaseTextures();
  BaseTexture = int16_t(slot);
  if (held) LoadTextures();
}

void sTerrainCell::SetSecondTexture(int slot) {
  if (slot == SecondTexture) return;
  const bool held = TexturesHeld;
  ReleaseTextures();
  SecondTexture = int16_t(slot);
  if (held) LoadTextures();
}

void sTerrainCell::SetShape(int value, CTerrain* terrain) {
  // The shape sits in bits 6 and 7 and the other flags survive. Only the low two bits of the value
  // count, so 5 is stored as 1.
  Flags = uint16_t((Flags & ~0xC0u) | ((unsigned(value) & 3u) << 6));
  MarkBlockStale(terrain);
}

void sTerrainCell::MarkBlockStale(CTerrain* terrain) {
  if (!terrain) return;
  // The cell's x and z are in lattice units with 64 to a block, so x = 132 falls in block 2.
  // Clearing all the draw flags also drops the bit that PrepareForClient sets.
  if (CTerrainBlock* block = terrain->GetBlock(int(x) >> 6, int(z) >> 6)) block->DrawFlags = 0;
}

// Writes ten bytes in the order ReadBinary expects from version 5 on. Textures go out as table
// numbers rather than slots, so both sides have to change together.
void sTerrainCell::WriteBinary(std::string& out, const std::vector<int>& numbers) const {
  Append16(out, Flags);
  Append16(out, uint16_t(TextureNumberOfSlot(numbers, BaseTexture)));
  Append16(out, uint16_t(TextureNumberOfSlot(numbers, SecondTexture)));
  Append16(out, uint16_t(WaterLevel));
  out += char(TexturePosition);
  out += char(TextureSize);
}

bool sTerrainCell::ReadBinary(CFieldReader& in, int version, const std::vector<int>& table) {
  uint16_t flags = 0, base = 0, second = 0, water = 0;
  if (!Read16(in, flags) || !Read16(in, base) || !Read16(in, second) || !Read16(in, water))
    return false;
  // Versions before 5 have four bytes here that are skipped, making the record twelve bytes
  // instead of ten. The cell's fields are assigned only once no read can fail any more, so a short
  // record leaves the cell unchanged.
  if (version >= 5) {
    const uint8_t* bytes = in.Bytes(2);
    if (!bytes) return false;
    TexturePosition = bytes[0];
    TextureSize = bytes[1];
  } else if (!in.Bytes(4)) {
    return false;
  }
  // Version 3 wrote bits 5-7 before they meant the diagonal and the shape.
  Flags = version == 3 ? uint16_t(flags & ~0xE0u) : flags;
  BaseTexture = TextureSlotOfNumber(table, int16_t(base));
  SecondTexture = TextureSlotOfNumber(table, int16_t(second));
  WaterLevel = int16_t(water);
  return true;
}

// Old records carry the heights inside each cell, so this fills the block's heights as well.
// Version 0 has no second texture or water level, and both end up as 0. A failure among the
// heights returns false with the cell and part of the block already overwritten.
bool sTerrainCell::ReadBinaryOld(CFieldReader& in, int version, const std::vector<int>& table,
                                 CTerrainBlock& block, int i, int j, int* badHeights) {
  uint16_t flags = 0, base = 0, second = 0, water = 0;
  if (!Read16(in, flags) || !Read16(in, base)) return false;
  if (version >= 1 && (!Read16(in, second) || !Read16(in, water))) return false;
  if (version == 2 && !in.Bytes(4)) return false;
  Flags = flags;
  BaseTexture = TextureSlotOfNumber(table, int16_t(base));
  SecondTexture = TextureSlotOfNumber(table, int16_t(second));
  WaterLevel = int16_t(water);
  const int n = GetSubdivision() == 0 ? 2 : GetSubdivision() == 1 ? 3 : 5;
  // Subdivisions 0, 1 and higher store 2, 3 or 5 heights a side, with steps of 4, 2 and 1, so
  // every grid spans the whole cell. Edge vertices are shared with the neighbouring cells, and
  // whichever cell is read last sets them.
  const int step = 4 / (n - 1);
  // The first versions kept heights in quarters.
  const float scale = version <= 1 ? 4.0f : 1.0f;
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      float height = 0;
      if (!in.F32(&height)) return false;
      // A height that is NaN or infinite is flattened to 0 and counted, so one bad value doesn't
      // stop the load.
      if (!std::isfinite(height)) {
        height = 0;
        ++*badHeights;
      }
      block.Height(4 * i + a * step, 4 * j + b * step) = height * scale;
    }
  }
  return true;
}

void sTerrainCell::WriteText(std::string& text, const std::vector<int>& numbers) const {
  // Eleven integers of at most 11 characters, each with a space, plus the newline and terminator
  // need 134 bytes, so the line can't be cut short.
  char line[160];
  std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %d %d \n", Flags >> 6,
                (Flags >> 5) & 1, (Flags >> 3) & 3, (Flags >> 2) & 1, Flags & 3,
                TextureNumberOfSlot(numbers, BaseTexture),
                TextureNumberOfSlot(numbers, SecondTexture), int(WaterLevel),
                TexturePosition & 15, TexturePosition >> 4, int(TextureSize));
  text += line;
}

bool sTerrainCell::ReadText(CTextReader& reader, const std::vector<int>& table) {
  // All eleven words are read before anything is stored, so a bad word leaves the cell as it was.
  int32_t v[11];
  for (int32_t& value : v) {
    if (!reader.ReadIntWord(value)) return false;
  }
  // Packs the first five words back into the low byte, masking each to its width so that a large
  // value can't spill into its neighbour. Bits 8 and up keep what the cell had.
  Flags = uint16_t((Flags & ~0xFFu) | ((unsigned(v[0]) & 3u) << 6) | ((unsigned(v[1]) & 1u) << 5) |
                   ((unsigned(v[2]) & 3u) << 3) | ((unsigned(v[3]) & 1u) << 2) |
                   (unsigned(v[4]) & 3u));
  BaseTexture = TextureSlotOfNumber(table, v[5]);
  SecondTexture = TextureSlotOfNumber(table, v[6]);
  WaterLevel = int16_t(v[7]);
  // The two halves of the position share a byte: 3 and 2 give 3 + 16 * 2 = 35, which WriteText
  // splits into 3 and 2 again.
  TexturePosition = uint8_t((unsigned(v[8]) & 15u) + 16u * unsigned(v[9]));
  TextureSize = uint8_t(v[10]);
  return true;
}
