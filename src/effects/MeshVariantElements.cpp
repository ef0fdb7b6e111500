/*
 * Builds three variations on the mesh element by overriding its parsing, set-up or drawing. The
 * meat element starts a projectile, uses it as the carrier of its mesh and of a particle trail,
 * and starts a sound when StopAt reports the landing. The smudge element remembers where its
 * carrier began and scales the model by the distance covered since. The ghost shadow writes a
 * falling alpha into the shaders before the base class draws. All three depend on
 * CMeshElement::Init for the template and the attachment, so what they set before or after that
 * call matters.
 */
#include "effects/MeshVariantElements.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/Random.h"
#include "effects/EffectKindTexture.h"
#include "effects/InstalledKinds.h"
#include "effects/ProjectileElement.h"
#include "effects/SoundElement.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "properties/MainFeel.h"
#include "render/GLProjection.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/TemplateManager.h"

namespace {

// 2^31 seconds, in effect no time limit for the trail and the thud.
constexpr double kEndless = 2147483648.0;
constexpr int kBlendAdditiveAlpha = 2;
constexpr const char* kDefaultMeatWave = "weapons\\mieso1.wav";

// Maps a draw of 0 to -180 degrees and one of 32767 to +180.
float RandomAngle() { return (float(RandomNext(RANDOM_VISUAL)) / 32767.0f - 0.5f) * 360.0f; }

}  // namespace

// ---- meat ----

bool CMeatElement::ParseKindParameter(CEffectParameterText& text) {
  if (text.Is("wave")) {
    char name[CEffectParameterText::kTokenSize] = {};
    // A claimed keyword returns true even when its value cannot be read, so it is not offered on
    // as an unknown word.
    if (!text.ReadQuoted(name, sizeof(name))) return true;
    if (waveCount >= kMaxWaves) {
      CConsole::print(2, "Meat effect lists more than %d waves: \"%s\" is ignored\n", kMaxWaves,
                      name);
      return true;
    }
    // Names longer than kWaveLimit characters are cut; the extra byte in the size is for the
    // terminator.
    std::snprintf(waves[waveCount++], kWaveLimit + 1, "%s", name);
    return true;
  }
  if (text.Is("particle")) {
    char name[CEffectParameterText::kTokenSize] = {};
    if (text.ReadQuoted(name, sizeof(name)))
      std::snprintf(particleName, sizeof(particleName), "%s", name);
    return true;
  }
  return false;
}

void CMeatElement::Init(CCombatEffect* effect, const char* parameters,
                        CEffectCarrier* carrierElement) {
  CVector3 position(0, 0, 0);
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  // The starting point is the carrier if there is one, else the mount marker of a character
  // source, else the position of another kind of source. With neither carrier nor source it stays
  // at the origin.
  if (carrierElement) {
    position = carrierElement->Position;
  } else if (source && (source->GetType() & OBJ_CHARACTER)) {
    if (auto* mesh = dynamic_cast<CMeshObject*>(source)) {
      const Matrix mount = mesh->GetMarkerMatrix(kFxMount);
      position = CVector3(mount[3].x, mount[3].y, mount[3].z);
    }
  } else if (source) {
    const Vector& p = source->GetPosition();
    position = CVector3(p.x, p.y, p.z);
  }
  const double start = Seconds(startTime);
  // The projectile is made first because the mesh and the trail are both attached to it. This
  // class keeps plain pointers to the elements it starts and does not delete them;
  // OnElementRemoved clears them.
  projectile = new CProjectileElement;
  projectile->SetTiming(phase, start, kChunkFlight);
  projectile->Init(effect, CProjectileElement::TRAJECTORY_DEBRIS, kChunkSpeed, kChunkParameter,
                   position, CVector3(0, 0, 0));

  // These defaults must come before CMeshElement::Init, which calls ParseKindParameter for "wave"
  // and "particle". Set afterwards, they would wipe out the parsed values.
  waveCount = 0;
  std::snprintf(particleName, sizeof(particleName), "%s", "dmgsfx-blood-keron");
  CMeshElement::Init(effect, parameters, projectile);
  // Set after the base Init, so the random angles replace any "rotation" in the parameters.
  angles = Vector(RandomAngle(), RandomAngle(), RandomAngle(), 1);

  // Built after parsing, so that a "particle" parameter can replace the default trail name.
  const std::string trail = std::string("name \"") + particleName + "\"";
  particle = StartInstalledKind(gParticleKind, effect, trail.c_str(), projectile, phase, start,
                                kEndless);
  const Vector turn(RandomAngle(), RandomAngle(), RandomAngle(), 1);
  // SetAngles is an optional hook of the particle kind, so it is tested as well as the particle.
  // The trail gets a random turn of its own, apart from the mesh's.
  if (particle && gParticleKind.SetAngles) gParticleKind.SetAngles(particle, turn);
  CBoundingBox box;
  GetWorldBounds(box);
}

// Clamps twice: to the first kChosenWaves entries, then to the list itself. With 16 waves, a draw
// of 10000 gives 160000 / 32767 = 4, which becomes 2; with one wave, the highest draw gives 1,
// which becomes 0. Longer lists therefore favour the third wave. An empty list yields 0, so the
// caller must make sure that entry 0 holds a name.
int CMeatElement::ChooseWave(int draw, int count) {
  if (count <= 0) return 0;
  int index = draw * count / 32767;
  index = std::min(index, kChosenWaves - 1);
  return std::max(0, std::min(index, count - 1));
}

void CMeatElement::StopAt(const CGameTime& time) {
  // Set before the sound test, so a repeated landing still moves the end of the mesh.
  endTime = time;
  if (sound) return;  // one thud a chunk
  if (waveCount == 0) {
    // Fills entry 0 before ChooseWave runs, so that the chosen index names a real wave.
    std::snprintf(waves[0], kWaveLimit + 1, "%s", kDefaultMeatWave);
    waveCount = 1;
  }
  // The thud's own clock starts where the chunk lands: timed from the throw, it would be over
  // before it began.
  auto* element = new CSoundElement;
  element->SetTiming(phase, Seconds(time), kEndless);
  const int index = ChooseWave(RandomNext(RANDOM_VISUAL), waveCount);
  const std::string text = std::string("wave \"") + waves[index] + "\"";
  element->Init(owner, text.c_str(), owner ? owner->GetSource() : nullptr, carrier, 0);
  sound = element;
}

void CMeatElement::OnElementRemoved(const CEffectElement* element) {
  CMeshElement::OnElementRemoved(element);
  // Without this, the test of sound in StopAt and later uses of the pointers would read elements
  // that are already gone.
  if (element == projectile) projectile = nullptr;
  if (element == particle) particle = nullptr;
  if (element == sound) sound = nullptr;
}

void CMeatElement::Remove(CCombatEffect* effect) { CMeshElement::Remove(effect); }

void CMeatElement::Precache(const char* parameters) {
  CMeshElement::Precache(parameters);
  const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : nullptr;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    char value[CEffectParameterText::kTokenSize] = {};
    if (text.Is("particle")) {
      text.ReadQuoted(value, sizeof(value));  // read past: the trail is loaded when it starts
    } else if (text.Is("wave") && text.ReadQuoted(value, sizeof(value)) && value[0]) {
      // An empty wave name is skipped, as the path would name just the folder.
      const std::string path = std::string(folder ? folder : "") + "\\" + value;
      DistReportAddFile(path.c_str());
    }
  }
}

// ---- smudge ----

bool CSmudgeMeshElement::ParseKindParameter(CEffectParameterText& text) {
  ParseEffectFloat(text, "smudgeLength", smudgeLength);
  return false;
}

void CSmudgeMeshElement::Init(CCombatEffect* effect, const char* parameters,
                              CEffectCarrier* carrierElement) {
  // Reset before the base Init, which may overwrite it from the "smudgeLength" parameter.
  smudgeLength = 40.0f;
  CMeshElement::Init(effect, parameters, carrierElement);
  CMeshModel* model = Model();
  // Leaving here keeps meshDepth at its default of 0, and DrawSmudge then draws nothing.
  if (!model || !carrier) return;
  CBoundingBox box;
  model->GetBoundingBox(box);
  meshDepth = box.max.z - box.min.z;
  // The carrier is set by the attachment inside the base Init, so the start of the path can be
  // taken only after it.
  startPoint = Vector(carrier->Position.x, carrier->Position.y, carrier->Position.z, 1);
  GetWorldBounds(box);
}

float CSmudgeMeshElement::SmudgeLength() const {
  if (!carrier) return 0.0f;
  const CVector3 way(carrier->Position.x - startPoint.x, carrier->Position.y - startPoint.y,
                     carrier->Position.z - startPoint.z);
  // With a limit of 40, a carrier that has moved 15 units gives 15, and one that has moved 100
  // gives 40. The distance is a straight line from the start, not the length of a curved path.
  return std::min(smudgeLength, way.length());
}

void CSmudgeMeshElement::DrawSmudge(int pass) {
  CMeshModel* model = Model();
  // A mesh without depth has nothing to stretch.
  if (state != STATE_RUNNING || !model || !carrier || !(meshDepth > 0)) return;
  if (!model->SelectMeshRenderPass(pass)) return;
  // All early returns lie above this line, so the depth mask and the matrix stack are restored
  // whenever they are changed. With depth writes off, the blended copy does not hide what is drawn
  // behind it later.
  GLDepthMask(false);
  GLPushMatrix();
  GLMultMatrix(carrier->matrix);
  // OpenGL applies the scale to the vertices before the carrier's matrix, so the stretch follows
  // the carrier's own z axis. A mesh 20 deep with a smudge of 40 is scaled by 2; points at z = 0
  // stay on the carrier.
  GLScale(1, 1, SmudgeLength() / meshDepth);
  RenderMeshMainPass(*model, colour, kBlendAdditiveAlpha);
  GLPopMatrix();
  GLDepthMask(true);
}

// ---- ghost shadow ----

float CGhostShadowElement::Opacity() const {
  const double life = endTime.TimeDifference(startTime);
  // A life of zero, below zero or NaN counts as fully faded, which also avoids the division below.
  if (!(life > 0)) return 0.0f;
  // One second into a life of four gives 1 - 1/4 = 0.75. The clamp holds the result in range when
  // the last update lies outside the life.
  const double f = 1.0 - lastUpdate.TimeDifference(startTime) / life;
  return float(std::clamp(f, 0.0, 1.0));
}

void CGhostShadowElement::Draw() {
  // The fade replaces the alpha of the element's colour; the red, green and blue are kept.
  const float shade[4] = {colour[0], colour[1], colour[2], Opacity()};
  for (CRenderShader* shader = geometry.mainChain; shader; shader = shader->next) {
    shader->rgbgenType = RGBGEN_CONSTANT;
    shader->SetConstantColor(shade);
    shader->SetBlendKind(kBlendAdditiveAlpha);
  }
  // The mesh kind would tint over the fade: it draws as white here, the shaders already set.
  const float kept[4] = {colour[0], colour[1], colour[2], colour[3]};
  colour[0] = colour[1] = colour[2] = colour[3] = 1;
  CMeshElement::Draw();
  // The real colour is put back for the next frame, which reads it again to build the shade.
  std::copy(kept, kept + 4, colour);
}
