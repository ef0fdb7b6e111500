// Makes the demo's visualisations in a data folder:
//   dunvarrow_vis <data folder>
// Each one is built from primitives of the engine's own kinds and written through the same
// transfer the game reads with, into "globals\visefx\<name>.vis", which the pak builder packs
// into the globals archive.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/Dynarray.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dPrimitiveKinds.h"
#include "visuals/Efx3dVisLibrary.h"

namespace {

void AddKey(CEfx3dParameter& parameter, int envelope, float time, float value) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  parameter.envelopes[envelope].push_back(key);
}

CEfx3dPrimitive* Add(Dynarray<CEfx3dPrimitive*>& primitives, int type) {
  CEfx3dPrimitive* primitive = CreateEfx3dPrimitive(type);
  primitives.Add(primitive, true);
  return primitive;
}

// The glow of a drunk potion: a sphere that rises and swells over a second and a half, a
// ring of light round the drinker's feet, and a light that fades with them.
void MakePotionGlow(Dynarray<CEfx3dPrimitive*>& primitives) {
  CEfx3dPrimitive* sphere = Add(primitives, EFX3D_SPHERE);
  sphere->Position.mode = EFX3D_ENVELOPED;
  for (int axis : {0, 2}) AddKey(sphere->Position, axis, 0, 0);
  AddKey(sphere->Position, 1, 0, 0.2f);
  AddKey(sphere->Position, 1, 1.5f, 2.0f);
  sphere->Scale.mode = EFX3D_ENVELOPED;
  sphere->Scale.interpolation = EFX3D_CUBIC;
  for (int axis = 0; axis < 3; ++axis) {
    AddKey(sphere->Scale, axis, 0, 0.2f);
    AddKey(sphere->Scale, axis, 0.75f, 0.6f);
    AddKey(sphere->Scale, axis, 1.5f, 0.1f);
  }
  sphere->AdditiveColor.isEnabled = 1;
  sphere->AdditiveColor.SetConstant(0.2f, 0.6f, 0.3f, 1);

  CEfx3dPrimitive* ring = Add(primitives, EFX3D_FLAT_TORUS);
  ring->Rotation.SetConstant(90, 0, 0);
  ring->Scale.mode = EFX3D_ENVELOPED;
  ring->Scale.loop = 1;
  ring->Scale.loopBegin = 0;
  ring->Scale.loopEnd = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    AddKey(ring->Scale, axis, 0, 0.5f);
    AddKey(ring->Scale, axis, 0.5f, 1.2f);
  }

  CEfx3dPrimitive* light = Add(primitives, EFX3D_LIGHT);
  light->Position.SetConstant(0, 1, 0);
}

// The flash of a sword's hit: the ringing hit heard at the blade at 0.05 s, and at 0.1 s the
// event "HIT-FLASH" to the one who struck.
void MakeHitFlash(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* sound = static_cast<CEfx3dSound*>(Add(primitives, EFX3D_SOUND));
  sound->Name.SetText("sword_hit.wav");
  sound->PlaySound.mode = EFX3D_ENVELOPED;
  AddKey(sound->PlaySound, 0, 0.05f, 1);

  auto* event = static_cast<CEfx3dGenerateEvent*>(Add(primitives, EFX3D_GENERATE_EVENT));
  event->EventName.SetText("HIT-FLASH");
  event->GenerateEvent.mode = EFX3D_ENVELOPED;
  AddKey(event->GenerateEvent, 0, 0.1f, 1);
}

bool Write(const std::filesystem::path& folder, const char* name,
           void (*make)(Dynarray<CEfx3dPrimitive*>&)) {
  Dynarray<CEfx3dPrimitive*> primitives;
  make(primitives);
  const std::string path = (folder / (std::string(name) + ".vis")).string();
  CChunkFile file;
  bool written = file.Open(CChunkFile::MODE_WRITE, path.c_str());
  if (written) {
    TransferEfx3dPrimitives(file, primitives);
    written = file.Close();
  }
  DeleteEfx3dPrimitives(primitives);
  if (!written) std::fprintf(stderr, "Cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dunvarrow_vis <data folder>\n");
    return 2;
  }
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "globals" / "visefx";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "Cannot make %s\n", folder.string().c_str());
    return 1;
  }
  const bool written = Write(folder, "potion_glow", MakePotionGlow);
  return Write(folder, "hit_flash", MakeHitFlash) && written ? 0 : 1;
}
