/*
 * Plays a named visualization as an element of a combat effect. Init reads the names and the life
 * from the effect's parameter text, picks a name and fills the element with its own copies of the
 * library's primitives. UpdateState then evaluates and updates them while the element runs, and
 * Draw draws them at the anchor. Preloading reads each named file ahead of play and loads the name
 * into the library where Init looks it up. A static object at the end connects all this to the
 * effect kind factory.
 */
#include "visuals/Efx3dVisElement.h"

#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/Random.h"
#include "effects/EffectKinds.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"

namespace {

// A name is cut at this many characters, as every parameter token is.
constexpr size_t kNameSize = CEffectParameterText::kTokenSize;

// Every "name" of the text, in order.
std::vector<std::string> ReadNames(const char* parameters, CEffectElement* element, float* life) {
  // The base parameters get the first chance at each token, then life, then name. Preloading
  // passes null for element and life, so only names are collected there.
  std::vector<std::string> names;
  CEffectParameterText text(parameters ? parameters : "");
  char name[kNameSize];
  while (text.Next()) {
    if (element && element->ParseBaseParameter(text)) continue;
    if (life && ParseEffectFloat(text, "life", *life)) continue;
    if (ParseEffectString(text, "name", name, sizeof name)) names.emplace_back(name);
  }
  return names;
}

// The primitives each evaluated at the element's time and updated at its anchor, or drawn there.
void EvaluateAndUpdate(Dynarray<CEfx3dPrimitive*>& primitives, CGameTime global,
                       CGameTime local, const Matrix& anchor) {
  // Parameters are evaluated before Update, so that it runs with the values of this moment.
  // Disabled primitives get neither call.
  for (CEfx3dPrimitive* primitive : primitives) {
    if (!primitive->enabled) continue;
    primitive->EvaluateParameters(global, local);
    primitive->Update(anchor);
  }
}

// The flag is down only while GetWorldBounds runs and is raised again afterwards. The returned box
// is not used here.
void FixWorldBounds(CEffectElement& element) {
  CBoundingBox box;
  element.fixedBounds = 0;
  element.GetWorldBounds(box);
  element.fixedBounds = 1;
}

}  // namespace

// The element owns its primitives. Remove deletes them as well, so this may run on a list that has
// already been cleared.
CEfx3dVisElement::~CEfx3dVisElement() { DeleteEfx3dPrimitives(primitives); }

void CEfx3dVisElement::Init(CCombatEffect* effect, const char* parameters,
                            CEffectCarrier* carrier) {
  localBounds.Reset();
  Attach(effect, carrier);
  const double frequency = CGlobalTimer::GetFrequency();
  // The span set before the text is read, in seconds, serves as the life unless a "life" parameter
  // replaces it.
  float life = float(double((endTime - startTime).Value) / frequency);
  std::vector<std::string> names = ReadNames(parameters, this, &life);
  std::string chosen;
  if (!names.empty()) {
    // The count less one, as the kind has always drawn: with several names the last is all but
    // never played, and the only one always is.
    chosen = names[size_t(RandomInt(RANDOM_VISUAL, int(names.size()) - 1))];
  }
  // Back from seconds to timer ticks, counted from startTime: at a frequency of 1000, a life of
  // 2.5 ends 2500 ticks after the start.
  endTime = startTime + CGameTime(int64_t(double(life) * frequency));
  const sEfx3dVisualization* found =
      chosen.empty() ? nullptr : gEfx3dVisLibrary.Find(chosen.c_str());
  if (found) {
    DeleteEfx3dPrimitives(primitives);
    // The library's patterns stay untouched; each playing element works on its own copies, which
    // can then hold their own state, such as whether a cylinder has fired. A pattern whose type
    // cannot be created is left out.
    for (const CEfx3dPrimitive* pattern : found->primitives) {
      CEfx3dPrimitive* copy = CreateEfx3dPrimitive(pattern->type);
      if (!copy) continue;
      primitives.Add(copy);
      copy->CopyFrom(*pattern);
      // Set after CopyFrom, so the copy belongs to this element. Collision events find the
      // effect's source through this pointer.
      copy->owner = this;
    }
    localBounds = found->bounds;
  } else {
    CConsole::print(1, "Undefined efx3d visualization played: %s", chosen.c_str());
  }
  // A box of 2 units a side stands in when the visualization was not found or its stored bounds
  // are not valid.
  if (!localBounds.IsValid()) localBounds.Set(CVector3(-1, -1, -1), CVector3(1, 1, 1));
  FixWorldBounds(*this);
}

// The base class runs first because it may change the state tested next. Outside the running state
// the primitives keep their last values.
void CEfx3dVisElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  // Primitives receive both clocks: ticks since this element started and the game's own ticks.
  // Started at 5000, the element passes 300 as local time at 5300.
  const CGameTime local = now - startTime;
  const CGameTime global(CBaseObject::GetGameTicks());
  Matrix anchor;
  GetAnchorMatrix(anchor);
  EvaluateAndUpdate(primitives, global, local, anchor);
  FixWorldBounds(*this);
}

void CEfx3dVisElement::Draw() {
  Matrix anchor;
  GetAnchorMatrix(anchor);
  CBoundingBox box;
  GetWorldBounds(box);
  // A debugging report of the time in seconds, the effect, its source, the anchor kind and both
  // positions. A missing owner or source is printed as an empty name, and a missing source as
  // position 0, 0, 0.
  if (gGameDebugFeel && gGameDebugFeel->Report_efx3d_rendering) {
    const CBaseObject* source = owner ? owner->GetSource() : nullptr;
    const Vector& at = placement[3];
    const Vector from = source ? source->locationMatrix[3] : Vector(0, 0, 0, 1);
    CConsole::print("%f: fx %s %s %s = [%.2f %.2f %.2f][%.2f %.2f %.2f]",
                    double(CBaseObject::GetGameTicks()) / CGlobalTimer::GetFrequency(),
                    owner ? owner->Name : "", source ? source->Name : "",
                    GetEffectAnchorName(anchorKind), at.x, at.y, at.z, from.x, from.y, from.z);
  }
  // Passing true asks for real drawing, which is also what lets a cylinder test the player.
  for (CEfx3dPrimitive* primitive : primitives)
    if (primitive->enabled) primitive->Draw(anchor, true);
}

void CEfx3dVisElement::Remove(CCombatEffect* effect) {
  DeleteEfx3dPrimitives(primitives);
  CEffectElement::Remove(effect);
}

CBoundingBox& CEfx3dVisElement::GetLocalBounds(CBoundingBox& out) {
  out = localBounds;
  return out;
}

// A type that cannot be created returns null and leaves the list unchanged. The element keeps
// ownership of the primitive it returns, so the caller must not delete it.
CEfx3dPrimitive* CEfx3dVisElement::AddPrimitive(int type) {
  CEfx3dPrimitive* primitive = CreateEfx3dPrimitive(type);
  if (!primitive) return nullptr;
  primitive->owner = this;
  primitives.Add(primitive);
  return primitive;
}

void CEfx3dVisElement::ResetPrimitives() {
  for (CEfx3dPrimitive* primitive : primitives) {
    // The number of parameters differs by kind, so the walk ends at the first null. Their
    // resources are released before the primitive itself is reset.
    for (int i = 0;; ++i) {
      CEfx3dParameter* parameter = primitive->GetParameter(i);
      if (!parameter) break;
      parameter->ReleaseResources();
    }
    primitive->Reset();
  }
}

void CEfx3dVisElement::TransferPrimitives(CChunkFile& file) {
  TransferEfx3dPrimitives(file, primitives);
  // The transfer is given only the list and not the element, so the owner is set here for every
  // primitive in it.
  for (CEfx3dPrimitive* primitive : primitives) primitive->owner = this;
}

// Every name is prepared, because Init chooses among them only when the effect plays.
void PreloadEfx3dVisualizations(const char* parameters) {
  const std::vector<std::string> names = ReadNames(parameters, nullptr, nullptr);
  const char* globals = gMainFeel ? gMainFeel->GetGlobalsDirectory() : nullptr;
  for (const std::string& name : names) {
    // The name is joined to the visefx folder: one that leads out of it reads nothing.
    if (LeavesFolder(name.c_str())) {
      CConsole::print(1, "Error: efx3dvis name \"%s\" leads out of its folder!", name.c_str());
      continue;
    }
    // With the globals directory "data", the name "fire" gives data\visefx\fire.vis.
    const std::string path = std::string(globals ? globals : "") + "\\visefx\\" + name + ".vis";
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      // Reading registers what the primitives name (textures, sounds, templates).
      Dynarray<CEfx3dPrimitive*> read;
      TransferEfx3dPrimitives(file, read);
      DeleteEfx3dPrimitives(read);
      file.Close();
      DistReportAddFile(path.c_str());
    }
    // Called even when the file above could not be opened; only a name that leads out of the
    // folder is skipped.
    gEfx3dVisLibrary.Load(name.c_str());
  }
}

namespace {

// The effects' kind factory plays visualisations through this floor.
struct sInstallEfx3dVisKind {
  // The constructor of the static object below fills in the kind's functions during static
  // initialisation, so no explicit call is needed.
  sInstallEfx3dVisKind() {
    gEfx3dVisKind.Make = []() -> CEffectElement* { return new CEfx3dVisElement; };
    gEfx3dVisKind.Init = [](CEffectElement* element, CCombatEffect* effect,
                            const char* parameters, CEffectCarrier* carrier) {
      // The cast is unchecked, so Init must be given an element that Make above created.
      static_cast<CEfx3dVisElement*>(element)->Init(effect, parameters, carrier);
    };
    gEfx3dVisKind.Preload = &PreloadEfx3dVisualizations;
  }
} gInstallEfx3dVisKind;

}  // namespace
