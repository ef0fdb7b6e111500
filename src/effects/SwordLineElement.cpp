/*
 * Init reads the trail's settings and takes hold of its texture; after that Draw does the work of
 * each frame: it may add one sample, emits the strip, retires the samples older than life and
 * widens the others. SamplePoints chooses where the two points come from. The samples sit in a
 * ring between oldestIndex and writeIndex, with equal indices meaning empty. endTime includes one
 * life of fading, so sampling ends at endTime minus life, and StopAt and OnPhaseEvent work by
 * moving endTime.
 */
#include "effects/SwordLineElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "characters/BaseCharacterObject.h"
#include "effects/ElementTexture.h"
#include "mesh/MeshModel.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/BaseObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr const char* kDefaultTexture = "sword_line.tga";
constexpr double kEndlessSeconds = 2147483648.0;
// A model's first and second trail nodes are its mounts 6 and 7, as a weapon's trail mounts.
constexpr int kFirstTrailNode = 6;
constexpr int kSecondTrailNode = 7;
// The seconds that must pass between samples, so drawing twice at the same game time adds no
// second one.
constexpr double kSampleSpacing = 0.001;

double NowSeconds() { return Seconds(CGameTime(CBaseObject::GetGameTicks())); }

// A life read from the parameters: none below 0 (nor NaN), none beyond the endless 2^31 s.
CGameTime Ticks(double seconds) {
  if (!(seconds > 0)) return CGameTime(0);
  // The cap comes before the cast, because converting a double too large for int64_t has no
  // defined result.
  return CGameTime(int64_t(std::min(seconds, 2147483648.0) * CGlobalTimer::GetFrequency()));
}

// The translation of the matrix times the model's trail node (the matrix alone without it).
Vector NodePoint(const Matrix& matrix, const CMeshModel* model, int node) {
  const Matrix* nodeMatrix = model ? model->mountMatrices[node] : nullptr;
  if (!nodeMatrix) return Vector(matrix[3].x, matrix[3].y, matrix[3].z, 1);
  Matrix out;
  out.Mult(matrix, *nodeMatrix);
  return Vector(out[3].x, out[3].y, out[3].z, 1);
}

// Null for no effect, no source or a source that is no character; SamplePoints then passes over
// the cases that need one.
CBaseCharacterObject* SourceCharacter(CCombatEffect* effect) {
  CBaseObject* source = effect ? effect->GetSource() : nullptr;
  if (!source || !(source->GetType() & OBJ_CHARACTER)) return nullptr;
  return dynamic_cast<CBaseCharacterObject*>(source);
}

}  // namespace

void CSwordLineElement::Init(CCombatEffect* effect, const char* parameters,
                             CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  char texture[CEffectParameterText::kTokenSize];
  std::strcpy(texture, kDefaultTexture);
  char meshName[CEffectParameterText::kTokenSize] = "";
  bool infinite = false;
  bool standard = false;
  CEffectParameterText text(std::string_view(parameters ? parameters : ""));
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    // The order in the text matters: a colorUp or colorDown after "color" overrides its edge,
    // while one before it is overwritten.
    if (ParseEffectColor(text, "color", colorUp, true, false)) {
      colorDown = colorUp;
      continue;
    }
    if (ParseEffectColor(text, "colorUp", colorUp, true, false)) continue;
    if (ParseEffectColor(text, "colorDown", colorDown, true, false)) continue;
    if (ParseEffectFloat(text, "life", life)) continue;
    if (ParseEffectString(text, "tex", texture, sizeof texture)) continue;
    if (ParseEffectString(text, "usemesh", meshName, sizeof meshName)) continue;
    if (ParseEffectFloat(text, "expand", expand)) continue;
    if (ParseEffectBool(text, "usestdmatrix", standard)) continue;
    ParseEffectBool(text, "inftime", infinite);
  }
  // A life that is no number ages every sample out at once, as a life of 0 does.
  if (std::isnan(life)) life = 0;
  useStandardMatrix = standard;
  textureSlot = HoldElementTexture(texture, TEXTURE_SFX, true);
  writeIndex = oldestIndex = 0;
  lastSampleTime = 0;
  // This replaces the end time set so far, so it has to come before the life is added below.
  if (infinite) endTime = Ticks(kEndlessSeconds);
  // The samples taken last fade for one more life.
  endTime += Ticks(life);
  // A name that is not found or is no mesh leaves trailMesh as it was, and SamplePoints can turn
  // to its other sources.
  if (meshName[0] && gTemplateManager) {
    const int index = gTemplateManager->FindTemplateByFileName(meshName);
    CBaseTemplate* t = index >= 0 ? gTemplateManager->GetTemplate(index) : nullptr;
    if (t && (t->GetFlags() & OBJ_MESH))
      if (auto* mesh = dynamic_cast<CMeshTemplate*>(t)) trailMesh = mesh->GetMainModel();
  }
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

// With a life of 0.3 and a stop at 10.0 endTime becomes 10.3; just after 10.0 Draw finds less than
// 0.3 s left and stops sampling.
void CSwordLineElement::StopAt(const CGameTime& time) { endTime = time + Ticks(life); }

void CSwordLineElement::OnPhaseEvent(int index, const CGameTime& time) {
  if (ignorePhaseEnd || index != 1) return;
  endTime = time + Ticks(life);
  active = 0;
}

void CSwordLineElement::SetManualPoints(const Vector& a, const Vector& b) {
  manualPoints = 1;
  manualA = a;
  manualB = b;
}

// The first source that applies wins: the trail mesh's nodes, the character's current mesh under
// the standard matrix, the manual points, the weapon trail matrices, and last the origin. Manual
// points therefore do nothing while a trail mesh is set.
void CSwordLineElement::SamplePoints(Vector& a, Vector& b) {
  CBaseCharacterObject* character = SourceCharacter(owner);
  if (trailMesh) {
    Matrix matrix;
    if (!useStandardMatrix && carrier)
      matrix = carrier->matrix;
    else
      GetAnchorMatrix(matrix);
    a = NodePoint(matrix, trailMesh, kFirstTrailNode);
    b = NodePoint(matrix, trailMesh, kSecondTrailNode);
  } else if (useStandardMatrix && character) {
    Matrix matrix;
    GetAnchorMatrix(matrix);
    const CMeshModel* model = character->GetCurrentMesh();
    a = NodePoint(matrix, model, kFirstTrailNode);
    b = NodePoint(matrix, model, kSecondTrailNode);
  } else if (manualPoints) {
    a = manualA;
    b = manualB;
  } else if (character) {
    const Matrix first = character->GetWeaponTrailMatrix1();
    const Matrix second = character->GetWeaponTrailMatrix2();
    a = Vector(first[3].x, first[3].y, first[3].z, 1);
    b = Vector(second[3].x, second[3].y, second[3].z, 1);
  } else {
    a = b = Vector(0, 0, 0, 1);
  }
}

void CSwordLineElement::AddSample(double now) {
  SamplePoints(samples[writeIndex][0], samples[writeIndex][1]);
  sampleTimes[writeIndex] = float(now);
  // Since equal indices mean empty, the ring holds at most 199 samples: a write at 199 with
  // oldestIndex 0 moves writeIndex to 0 and oldestIndex to 1, which counts as 199.
  writeIndex = (writeIndex + 1) % kRingSize;
  // A full ring drops its oldest sample rather than letting the count start again from 0.
  if (writeIndex == oldestIndex) oldestIndex = (oldestIndex + 1) % kRingSize;
  lastSampleTime = now;
}

void CSwordLineElement::Draw() {
  const double now = NowSeconds();
  const double end = Seconds(endTime);
  if (end - now < life) active = 0;
  if (active && now > lastSampleTime + kSampleSpacing && now < end - life) AddSample(now);

  const int n = SampleCount();
  if (n < 2) return;
  gRenderStatistics.AddTriangles(2 * n - 2);
  // Without a batch nothing is drawn, but the loop below still retires and widens the samples.
  const bool drawing = gNRAEffects.IsAllocated() && gNRAEffects.BeginBatch();
  if (drawing) {
    CRenderShader* shader = gNRAEffects.Shader();
    shader->twoSided = 1;
    shader->backFaceCulling = 0;
    shader->rgbgenType = RGBGEN_RGBA_ARRAY;
    shader->SetBlendKind(2);
    if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
      stage->enabled = 1;
      stage->texture0 = ElementTextureName(textureSlot);
    }
  }
  const bool element = drawing && gNRAEffects.BeginElement(PRIMITIVE_TRIANGLE_STRIP);
  const int start = gNRAEffects.Cursor();
  // A copy, because the loop moves oldestIndex while i must keep stepping through the same n
  // samples.
  const int first = oldestIndex;
  for (int i = 0; i < n; ++i) {
    const int s = (first + i) % kRingSize;
    const float age = float(now - sampleTimes[s]);
    const bool old = life <= 0 || age > life;
    float alpha = 0;
    // Both ends of the strip stay transparent. With life 0.3, age 0.1, n 10 and i 5, alpha is (1 -
    // 1/3) * 0.5, about 0.33.
    if (!old && i > 0 && i < n - 1) alpha = (1 - age / life) * float(i) / float(n);
    if (element) {
      gNRAEffects.SetColor(colorUp.x, colorUp.y, colorUp.z, alpha);
      gNRAEffects.SetTexCoord0(0, 1);
      gNRAEffects.AddPosition(samples[s][0].x, samples[s][0].y, samples[s][0].z);
      gNRAEffects.SetColor(colorDown.x, colorDown.y, colorDown.z, alpha);
      gNRAEffects.SetTexCoord0(0, 0);
      gNRAEffects.AddPosition(samples[s][1].x, samples[s][1].y, samples[s][1].z);
    }
    // Samples lie in time order, so the expired ones come first and each moves the oldest index
    // just past itself.
    if (old) {
      oldestIndex = (oldestIndex + 1) % kRingSize;
    } else if (expand != 0) {
      Vector d = samples[s][1] - samples[s][0];
      d.w = 0;
      if (d.length2() > 0) {
        // Each end moves outwards by frameTime * expand, 0.1 for a 0.05 s frame and an expand of
        // 2. The points were already emitted, so the new width shows at the next draw.
        d = d * (frameTime * expand / d.length());
        samples[s][0] = samples[s][0] - d;
        samples[s][1] = samples[s][1] + d;
      }
    }
  }
  if (element) {
    gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - start);
    gNRAEffects.EndElement();
  }
  if (drawing) gNRAEffects.EndBatch();
}

void CSwordLineElement::Remove(CCombatEffect* effect) {
  DropElementTexture(textureSlot);
  textureSlot = -1;
  CEffectElement::Remove(effect);
}

void CSwordLineElement::Precache(const char* parameters) {
  PrecacheElementTexture(parameters, kDefaultTexture, TEXTURE_SFX);
}
