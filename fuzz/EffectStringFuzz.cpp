// Effect strings: any bytes must cut, select and start in every phase, and precache, without a
// fault or an overrun of the item buffers; every element made goes with its effect. The trail,
// arc, bolt and mesh kinds read any bytes as their parameters, and so do the hypnosis train,
// whose spirals are counted out without drawing, and the beam. The airwave reads them placed by
// hand, and the ice crystal shapes its hull around the bytes taken as a body's positions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFileSupport.h"
#include "effects/AirwaveTransformParalyzeElements.h"
#include "effects/AstPradVisElement.h"
#include "effects/CosikElement.h"
#include "effects/EffectStrings.h"
#include "effects/BeamElement.h"
#include "effects/ElectricityElement.h"
#include "effects/EvilOneAttackElement.h"
#include "effects/HypnosisCirclesElement.h"
#include "effects/IceCrystalElement.h"
#include "effects/MeshElement.h"
#include "effects/MeshVariantElements.h"
#include "effects/SwordLineElement.h"
#include "visuals/BillboardElement.h"
#include "visuals/ParticleElement.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* const names[] = {"Defroze", "appear", nullptr};
  for (int phase = 0; phase <= 10; ++phase) {
    CCombatEffect effect;
    sEffectSelector selector;
    selector.hitCode = int(size % 5);
    selector.name = names[size % 3];
    StartEffects(&effect, phase, text.c_str(), 0, 0, 0, nullptr, selector);
  }
  PrecacheEffectString(text.c_str());
  // The kinds that need a source character to start from a string read the bytes as their
  // parameters here, and draw once (into no pools: nothing is queued).
  CCombatEffect effect;
  auto* trail = new CSwordLineElement;
  trail->SetTiming(4, 0, 1);
  trail->Init(&effect, text.c_str(), nullptr);
  trail->Draw();
  auto* arc = new CElectricityElement;
  arc->SetTiming(4, 0, 0.05);
  arc->Init(&effect, text.c_str(), Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 3.0f, nullptr);
  arc->Draw();
  auto* bolts = new CAstPradVisElement;
  bolts->SetTiming(4, 0, 1);
  bolts->Init(&effect, text.c_str(), nullptr);
  bolts->Draw();
  auto* train = new CHypnosisCirclesElement;
  train->SetTiming(4, 0, 1);
  train->Init(&effect, text.c_str(), nullptr);
  train->travel = float(size);
  int spirals = 0, steps = 0;
  train->DrawTrain(false, spirals, steps);
  auto* beam = new CBeamElement;
  beam->SetTiming(4, 0, 1);
  CBeamElement::sEnds ends;
  ends.end = CVector3(float(size), 1e30f * float(size % 2), 0);
  beam->InitBetween(&effect, ends, text.c_str());
  // The mesh kinds read the bytes as their parameters and precache from them.
  CMeshElement* meshes[] = {new CMeshElement, new CCosikElement, new CEvilOneAttackElement};
  for (CMeshElement* mesh : meshes) {
    mesh->SetTiming(4, 0, 1);
    mesh->Init(&effect, text.c_str(), nullptr);
    mesh->Draw();
  }
  CMeshElement::Precache(text.c_str());
  CEvilOneAttackElement::Precache(text.c_str());
  auto* wave = new CGrenadeAirwaveElement;
  wave->SetTiming(4, 0, 0.2);
  wave->Init(&effect, Vector(0, 0, 0, 1), text.c_str(), nullptr);
  wave->UpdateState(&effect, CGameTime(int64_t(size) * 1000));
  wave->DrawPass(0);
  auto* ice = new CIceCrystalElement;
  ice->SetTiming(4, 0, 1);
  ice->Init(&effect, text.c_str(), nullptr);
  std::vector<float> body(size / sizeof(float) / 4 * 4);
  if (!body.empty()) std::memcpy(body.data(), data, body.size() * sizeof(float));
  float range[2] = {0, 10};
  if (size >= sizeof range) std::memcpy(range, data, sizeof range);
  ice->BuildHull(body.data(), int(body.size() / 4), range[0], range[1]);
  ice->CornersAt(CGameTime(int64_t(size)));
  CGrenadeAirwaveElement::Precache(text.c_str());
  CIceCrystalElement::Precache(text.c_str());
  // The particle, billboard and tracer kinds and the mesh variants read the bytes as their
  // parameters (the tracer towards a target point the bytes give, even at its muzzle), run a
  // step, draw, land and precache.
  CCombatEffect kinds;
  if (size >= sizeof(float) * 3) std::memcpy(&kinds.TargetPoint, data, sizeof(float) * 3);
  for (const char* kind : {"particle", "billboard", "bullet-line", "meat", "smudge-mesh",
                           "ghost-shadow"}) {
    CEffectElement* element = StartEffectKind(&kinds, kind, 4, 0, 1, text.c_str());
    if (!element) continue;
    element->UpdateState(&kinds, CGameTime(0));
    element->UpdateState(&kinds, CGameTime(int64_t(size) * 1000));
    element->Draw();
    element->DrawPass(0);
    element->StopAt(CGameTime(int64_t(size)));
  }
  CParticleElement::Precache(text.c_str());
  CBillboardElement::Precache(text.c_str());
  CMeatElement::Precache(text.c_str());
  return 0;
}
