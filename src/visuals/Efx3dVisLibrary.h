// The library of effect visualisations: each ".vis" file of the globals folder's "visefx"
// subfolder is loaded once, on first use, into a named list of primitives that only serve as
// patterns (the effect elements that play a visualisation make their own copies). The loaded ones
// are kept sorted by name without regard to case, and each one's box over its first 20 seconds
// is worked out as it loads. Main thread only.
#pragma once

#include "core/Dynarray.h"
#include "world/math/BoundingBox.h"

class CChunkFile;
class CEfx3dPrimitive;

struct sEfx3dVisualization {
  char* name = nullptr;  // owned; none when loaded under an empty name
  Dynarray<CEfx3dPrimitive*> primitives;  // owned, in file order
  CBoundingBox bounds;  // empty until worked out
};

// The primitives of a ".vis" file in the chunk file's mode. Reading empties the array first;
// a primitive of an unknown type is passed over with an error line.
void TransferEfx3dPrimitives(CChunkFile& file, Dynarray<CEfx3dPrimitive*>& primitives);
// Deletes the primitives and frees the array.
void DeleteEfx3dPrimitives(Dynarray<CEfx3dPrimitive*>& primitives);

class CEfx3dVisLibrary {
 public:
  CEfx3dVisLibrary() = default;
  virtual ~CEfx3dVisLibrary();
  CEfx3dVisLibrary(const CEfx3dVisLibrary&) = delete;
  CEfx3dVisLibrary& operator=(const CEfx3dVisLibrary&) = delete;

  // Loads "<globals>\visefx\<name>.vis" unless that name is loaded already.
  void Load(const char* name);
  // The visualisation of that name, compared without regard to case; null when none.
  sEfx3dVisualization* Find(const char* name) const;
  // Deletes every loaded visualisation, and has every loaded template prepared again on its
  // next use.
  void Clear();
  // Loads every ".vis" file of the folder, names already loaded included.
  void LoadAll();
  void PrecacheAll();
  // Plays the visualisation's first 20 seconds silently to fill its bounds, then resets it.
  static void ComputeBounds(sEfx3dVisualization& visualization);

  int GetCount() const { return Visualizations.count; }
  const sEfx3dVisualization* GetVisualization(int index) const { return Visualizations[index]; }

  // Run-time switches that the application's set-up clears.
  bool SwitchA = false;
  bool SwitchB = false;

  // How many name comparisons Find has made: a lookup's cost in tests.
  mutable int Comparisons = 0;

 private:
  // Reads one file into a new visualisation appended under the name; false when the file
  // cannot be opened.
  bool LoadFile(const char* path, const char* name, bool fromArchive);
  void Sort();

  Dynarray<sEfx3dVisualization*> Visualizations;
};

extern CEfx3dVisLibrary gEfx3dVisLibrary;
