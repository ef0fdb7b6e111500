// Makes the demo's visualisations in a data folder:
//   dunvarrow_vis <data folder>
// Each one is built from primitives of the engine's own kinds and written through the same
// transfer the game reads with, into "globals\visefx\<name>.vis", which the pak builder packs
// into the globals archive.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/Dynarray.h"
#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dLissajou.h"
#include "visuals/Efx3dParticle.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dPrimitiveKinds.h"
#include "visuals/Efx3dQuadPrimitives.h"
#include "visuals/Efx3dShapePrimitives.h"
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

  auto* light = static_cast<CEfx3dLight*>(Add(primitives, EFX3D_LIGHT));
  light->Position.SetConstant(0, 1, 0);
  light->DrawLight.constant = 0;  // no debug gizmo in the game
}

// A parameter keyed linearly through (time, value) pairs, on every envelope it has.
void Keys(CEfx3dParameter& parameter, std::initializer_list<std::pair<float, float>> keys) {
  parameter.mode = EFX3D_ENVELOPED;
  for (int envelope = 0; envelope < parameter.GetEnvelopeCount(); ++envelope)
    for (const auto& key : keys) AddKey(parameter, envelope, key.first, key.second);
}

// The hit's light: a shock ring that spreads flat from the blade and a small sphere that flares
// and fades within a quarter of a second.
void MakeHitFlashShapes(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* ring = static_cast<CEfx3dFlatTorus*>(Add(primitives, EFX3D_FLAT_TORUS));
  ring->InnerRadius.value = ring->InnerRadius.constant = 14;
  ring->Segments.value = ring->Segments.constant = 32;
  ring->BlendFunc.value = ring->BlendFunc.constant = 3;
  ring->Color.SetConstant(1, 0.85f, 0.55f, 0.9f);
  Keys(ring->Scale, {{0, 0.02f}, {0.25f, 0.12f}});
  Keys(ring->AlphaIntensity, {{0, 1}, {0.25f, 0}});

  auto* flash = static_cast<CEfx3dSphere*>(Add(primitives, EFX3D_SPHERE));
  flash->Latitude.value = flash->Latitude.constant = 8;
  flash->Longitude.value = flash->Longitude.constant = 12;
  flash->BlendFunc.value = flash->BlendFunc.constant = 3;
  flash->Color.SetConstant(1, 0.95f, 0.8f, 1);
  Keys(flash->Scale, {{0, 0.03f}, {0.08f, 0.09f}, {0.25f, 0.02f}});
  Keys(flash->AlphaIntensity, {{0, 1}, {0.25f, 0}});
}

// The flash of a sword's hit: the ringing hit heard at the blade at 0.05 s, and at 0.1 s the
// event "HIT-FLASH" to the one who struck; then its light.
void MakeHitFlash(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* sound = static_cast<CEfx3dSound*>(Add(primitives, EFX3D_SOUND));
  sound->Name.SetText("sword_hit.wav");
  sound->PlaySound.mode = EFX3D_ENVELOPED;
  AddKey(sound->PlaySound, 0, 0.05f, 1);

  auto* event = static_cast<CEfx3dGenerateEvent*>(Add(primitives, EFX3D_GENERATE_EVENT));
  event->EventName.SetText("HIT-FLASH");
  event->GenerateEvent.mode = EFX3D_ENVELOPED;
  AddKey(event->GenerateEvent, 0, 0.1f, 1);
  MakeHitFlashShapes(primitives);
}

// The light over the Toll House's save point: a column of warm light, brightest at the floor,
// that tells the save point when the player steps into it ("SAVE-LIGHT").
void MakeSaveLightColumn(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* column = static_cast<CEfx3dCylinder*>(Add(primitives, EFX3D_CYLINDER));
  column->Position.SetConstant(0, -1.5f, 0);
  column->Latitude.value = column->Latitude.constant = 4;
  column->Longitude.value = column->Longitude.constant = 24;
  column->Radius.value = column->Radius.constant = 2;
  column->Height.value = column->Height.constant = 7;
  column->BlendFunc.value = column->BlendFunc.constant = 3;
  column->BottomColor.SetConstant(1, 0.85f, 0.45f, 0.7f);
  column->TopColor.isEnabled = 1;
  column->TopColor.SetConstant(1, 0.95f, 0.7f, 0);
  column->TopRadius.isEnabled = 1;
  column->TopRadius.value = column->TopRadius.constant = 1.2f;
  // A slow breath of the light's strength, looping every two seconds.
  Keys(column->AlphaIntensity, {{0, 0.6f}, {1, 1}, {2, 0.6f}});
  column->AlphaIntensity.loop = 1;
  column->AlphaIntensity.loopEnd = 2;
  column->TestCollision.flag = column->TestCollision.constant = 1;
  column->CollisionEvent.SetText("SAVE-LIGHT");
}

// The Toll House's front door: a faint veil across the doorway that tells the door each time the
// player passes through it ("DOOR-CROSSED"). The door is 1.2 wide and 2.2 high and the effect
// plays at its middle; the veil reaches a little below the floor, where a walker's feet are.
void MakeDoorVeil(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* veil = static_cast<CEfx3dRectangle*>(Add(primitives, EFX3D_RECTANGLE));
  veil->Scale.SetConstant(0.06f, 0.13f, 1);
  veil->BlendFunc.value = veil->BlendFunc.constant = 3;
  veil->Color.SetConstant(0.6f, 0.75f, 1, 0.12f);
  veil->AlphaTest.flag = veil->AlphaTest.constant = 0;
  veil->TestCollision.flag = veil->TestCollision.constant = 1;
  veil->CollisionEvent.SetText("DOOR-CROSSED");
}

// The lift's panel: a moving plasma standing on the platform.
void MakeLiftPlasma(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* panel = static_cast<CEfx3dPlasma*>(Add(primitives, EFX3D_PLASMA));
  panel->Position.SetConstant(0, 2, 0);
  panel->Scale.SetConstant(0.15f, 0.15f, 1);
  panel->Color.SetConstant(0.5f, 0.85f, 1, 1);
  panel->AlphaTest.flag = panel->AlphaTest.constant = 0;
  SetEfx3dDefault(panel->ColorScale, 0.1f);
  const float speeds[8] = {40, 25, -30, 55, 20, -45, 35, 15};
  for (int k = 0; k < 8; ++k) SetEfx3dDefault(panel->Speed[k], speeds[k]);
  // Waves of a few degrees a pixel: several swirls across the panel.
  const float columns[4] = {3, 5, 2, 7}, rows[4] = {4, 2, 6, 3};
  for (int i = 0; i < 4; ++i) {
    SetEfx3dDefault(panel->ColumnFrequency[i], columns[i]);
    SetEfx3dDefault(panel->RowFrequency[i], rows[i]);
  }
}

// ---- the save point's light ----

// A rotation about y, a full turn every period, looping.
void Spin(CEfx3dPrimitive& primitive, float period) {
  primitive.Rotation.mode = EFX3D_ENVELOPED;
  primitive.Rotation.loop = 1;
  primitive.Rotation.loopEnd = period;
  for (int axis = 0; axis < 3; ++axis) {
    AddKey(primitive.Rotation, axis, 0, 0);
    AddKey(primitive.Rotation, axis, period, axis == 1 ? 360 : 0);
  }
}

// What shines at the Toll House save point besides its cylinder: a warm spot light shining down
// on the floor from above the point, a golden star turning over it, a ring of motes running a
// Lissajous figure round it, and a burst of the torch's sparks every four seconds, each burst
// ended by its "Generate" keys.
void AddSavePointLights(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* spot = static_cast<CEfx3dSpotLight*>(Add(primitives, EFX3D_SPOT_LIGHT));
  spot->Position.SetConstant(0, 5, 0);
  spot->Rotation.SetConstant(90, 0, 0);  // the local z axis, along which it shines, points down
  spot->Color.SetConstant(1, 0.85f, 0.5f, 1);
  spot->StartFalloff.constant = 2;
  spot->EndFalloff.constant = 9;
  spot->SpreadAngle.constant = 40;
  spot->SpotExponent.constant = 2;
  spot->DrawLight.constant = 0;

  auto* star = static_cast<CEfx3dFantasyStar*>(Add(primitives, EFX3D_FANTASY_STAR));
  star->Position.SetConstant(0, 2.6f, 0);
  Spin(*star, 6);
  star->Color.SetConstant(1, 0.85f, 0.35f, 1);
  star->AlphaIntensity.constant = 1;
  star->NumberOfSpikes.constant = 6;
  star->Radius.constant = 0.9f;
  star->SpikeSize.constant = 0.35f;

  auto* motes = static_cast<CEfx3dLissajou*>(Add(primitives, EFX3D_LISSAJOU));
  motes->Position.SetConstant(0, 1.4f, 0);
  motes->NumberOfPrimitives.constant = 24;
  motes->Radius[0].constant = motes->Radius[2].constant = 1.1f;
  motes->Radius[1].constant = 0.3f;
  motes->Step[0].constant = motes->Step[1].constant = motes->Step[2].constant = 15;
  motes->Slide[0].constant = motes->Slide[2].constant = 90;
  motes->Slide[1].constant = 45;
  motes->Offset[2].constant = 90;  // x and z a quarter apart: a ring
  motes->PrimitiveSize.constant = 0.12f;
  motes->BlendFunc.constant = 3;
  motes->BeginColor.SetConstant(1, 0.95f, 0.7f, 0.9f);
  motes->EndColor.SetConstant(1, 0.6f, 0.2f, 0.9f);
  motes->EndColor.isEnabled = 1;
  motes->AlphaTest.constant = 0;

  auto* sparks = static_cast<CEfx3dParticle*>(Add(primitives, EFX3D_PARTICLE));
  sparks->Position.SetConstant(0, 0.2f, 0);
  sparks->Name.SetText("torch_sparks");
  sparks->Generate.mode = EFX3D_ENVELOPED;
  sparks->Generate.interpolation = EFX3D_STEP;
  sparks->Generate.loop = 1;
  sparks->Generate.loopEnd = 4;
  AddKey(sparks->Generate, 0, 0, 1);
  AddKey(sparks->Generate, 0, 0.5f, -1);
}

// "save_light", what plays over the save point: the light column, then its lights and motes.
void MakeSaveLight(Dynarray<CEfx3dPrimitive*>& primitives) {
  MakeSaveLightColumn(primitives);
  AddSavePointLights(primitives);
}

// ---- the ferryman's spirit ----

// At the end of his meeting a pale copy of the ferryman rises from him and waves farewell: his
// own model, half faded, its wave animation started by a trigger half a second in and held at
// its last frame.
void MakeFerrySpirit(Dynarray<CEfx3dPrimitive*>& primitives) {
  auto* spirit = static_cast<CEfx3dMeshObject*>(Add(primitives, EFX3D_MESH_OBJECT));
  spirit->Name.SetText("ferryman_character");
  spirit->Position.mode = EFX3D_ENVELOPED;
  for (int axis : {0, 2}) AddKey(spirit->Position, axis, 0, 0);
  AddKey(spirit->Position, 1, 0, 0);
  AddKey(spirit->Position, 1, 3, 2.5f);
  spirit->BlendMesh.constant = 0.5f;
  spirit->AnimationName.SetText("wave");
  spirit->StartAnimation.mode = EFX3D_ENVELOPED;
  AddKey(spirit->StartAnimation, 0, 0.5f, 1);

  auto* glow = static_cast<CEfx3dLight*>(Add(primitives, EFX3D_LIGHT));
  glow->Position.SetConstant(0, 2, 0);
  glow->Color.SetConstant(0.6f, 0.8f, 1, 1);
  glow->EndFalloff.constant = 8;
  glow->DrawLight.constant = 0;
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
  bool written = Write(folder, "potion_glow", MakePotionGlow);
  written = Write(folder, "hit_flash", MakeHitFlash) && written;
  written = Write(folder, "save_light", MakeSaveLight) && written;
  written = Write(folder, "toll_door_veil", MakeDoorVeil) && written;
  written = Write(folder, "lift_plasma", MakeLiftPlasma) && written;
  written = Write(folder, "ferry_spirit", MakeFerrySpirit) && written;
  return written ? 0 : 1;
}
