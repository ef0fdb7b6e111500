/*
 * Computes the current value of an effect parameter, from a constant or from key envelopes, and
 * moves parameters to and from chunk files. Evaluate turns counter ticks into seconds; EvaluateAt
 * applies the loop, reads one envelope per component and hands the result to the kind's own
 * setter. CopyFrom and Transfer run the common part first and then add the kind's value or text.
 * Kinds that name a texture, sound or template turn their text into a resource in
 * PrepareResources, which reading reaches through AfterReading once the text is in place. Trigger
 * and particle system kinds replace Evaluate with steps of their own.
 */
#include "visuals/Efx3dParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "sound/SoundEngine.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshGeometry.h"
#include "world/objects/MeshObject.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/MeshTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

// The render data's kind of an effect's mesh: lit and transformed at draw time as an item is.
constexpr int32_t kEffectMeshFlags = 8192;

// The smallest key chunk: its header alone. A count that more keys than that would need is
// damage, and must not size an envelope beyond what the chunk can hold.
constexpr long kMinKeyChunkBytes = 8;

// The file's mode decides whether value is filled or stored, so one list of items serves both
// directions.
void TransferByte(CChunkFile& file, const char* tag, uint8_t* value) { file.Item(tag, value, 1); }

}  // namespace

// Divides in double, since a large tick count would lose its low digits as a float. A frequency of
// zero or less gives 0 instead of a division. At 1000 ticks a second, 2500 ticks are 2.5 seconds.
float CEfx3dParameter::Seconds(CGameTime time) {
  const double frequency = CGlobalTimer::GetFrequency();
  return frequency > 0 ? float(double(time.Value) / frequency) : 0.0f;
}

// Depends on valueKind, which the constructors set and the chunk format does not store, so the
// count is known before envelopes are read. It must not exceed kMaxEnvelopes.
int CEfx3dParameter::GetEnvelopeCount() const {
  if (valueKind == EFX3D_VALUE_COLOR) return 4;
  if (valueKind == EFX3D_VALUE_VECTOR) return 3;
  return 1;
}

float CEfx3dParameter::WrapTime(float t) const {
  // A loop without length would divide by zero: it counts as no loop.
  if (!loop || !(loopEnd > loopBegin) || t < loopEnd) return t;
  // Times before loopBegin have already returned unchanged, so a lead-in plays once before the
  // loop repeats. With a loop from 1 to 3, t = 6 gives fmod(5, 2) + 1 = 2, and t = 3 gives 1.
  return std::fmod(t - loopBegin, loopEnd - loopBegin) + loopBegin;
}

// Walks to the first key at or after t and blends from the key before it, so keys are expected in
// rising time. Outside the keys the value holds: the first key's before them, the last key's after
// them. An empty envelope or a number out of range gives 0.
float CEfx3dParameter::EvaluateEnvelope(int envelope, float t) const {
  if (envelope < 0 || envelope >= kMaxEnvelopes) return 0;
  const std::vector<sEfx3dKey>& keys = envelopes[envelope];
  if (keys.empty()) return 0;
  const int count = int(keys.size());
  int k = 0;
  while (k < count && keys[size_t(k)].time < t) ++k;
  if (k == count) return keys.back().value;
  const sEfx3dKey& key = keys[size_t(k)];
  // An exact hit needs no blend, and the first key has none before it to blend from. Past this
  // line k - 1 is a valid index.
  if (key.time == t || k == 0) return key.value;
  const sEfx3dKey& previous = keys[size_t(k - 1)];
  const float span = key.time - previous.time;
  // Keys out of order leave no interval to interpolate over.
  if (!(span > 0)) return key.value;
  // The share of the interval already passed. Keys of 2 at 0 s and 10 at 4 s with t = 1 give o =
  // 0.25: linear yields 2 + 0.25 * 8 = 4, step yields 2.
  float o = (t - previous.time) / span;
  o -= std::floor(o);
  switch (interpolation) {
    case EFX3D_STEP: return previous.value;
    case EFX3D_LINEAR: return previous.value + o * (key.value - previous.value);
    case EFX3D_CUBIC: {
      // Beyond either end the end key stands in for the missing neighbour, so two keys are enough
      // for a curve. With k = 1, before is keys[0], the same key as previous.
      const float before = keys[size_t(k >= 2 ? k - 2 : 0)].value;
      const float after = keys[size_t(k + 1 < count ? k + 1 : count - 1)].value;
      const float o2 = o * o;
      const float o3 = o2 * o;
      // Hermite blend: at o = 0 it gives previous.value and at o = 1 key.value, so the curve
      // passes through its keys. Each slope is half the value difference of the keys on either
      // side, whatever their spacing in time. At o = 0.5 both values weigh 0.5 and the slopes
      // 0.125 and -0.125.
      return previous.value * (2 * o3 - 3 * o2 + 1) + key.value * (3 * o2 - 2 * o3) +
             (o3 - 2 * o2 + o) * (key.value - before) / 2 + (o3 - o2) * (after - previous.value) / 2;
    }
    // The byte comes from the file and may lie outside the enum; the value between keys is then
    // the last key's.
    default: return keys.back().value;
  }
}

void CEfx3dParameter::EvaluateAt(float seconds) {
  if (mode == EFX3D_CONSTANT) {
    UseConstant();
    return;
  }
  // An unknown mode leaves the current value as it was.
  if (mode != EFX3D_ENVELOPED) return;
  const float t = WrapTime(seconds);
  const int count = GetEnvelopeCount();
  // Sized for the largest kind, so a SetFromArray override can copy its three or four floats
  // without a count.
  float values[kMaxEnvelopes] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) values[i] = EvaluateEnvelope(i, t);
  if (count == 1) {
    SetFromFloat(values[0]);
  } else {
    SetFromArray(values);
  }
}

// Leaves type alone. The kinds' overrides call this first and then add their own value. Assigning
// the envelopes replaces the keys held before, including those in envelopes valueKind does not
// use.
void CEfx3dParameter::CopyFrom(const CEfx3dParameter& other) {
  mode = other.mode;
  interpolation = other.interpolation;
  loop = other.loop;
  loopBegin = other.loopBegin;
  loopEnd = other.loopEnd;
  isEnabled = other.isEnabled;
  valueKind = other.valueKind;
  clamp = other.clamp;
  for (int i = 0; i < kMaxEnvelopes; ++i) envelopes[i] = other.envelopes[i];
}

// The mode must be transferred before it is tested below, because only an enveloped parameter has
// envelope chunks. The kinds append their own items after this, so the order here is part of the
// format.
void CEfx3dParameter::TransferCommon(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  TransferByte(file, "parT", &type);
  TransferByte(file, "cont", &mode);
  TransferByte(file, "inte", &interpolation);
  TransferByte(file, "isEn", &isEnabled);
  TransferByte(file, "enLo", &loop);
  file.ItemFloat("enLB", &loopBegin);
  file.ItemFloat("enLE", &loopEnd);
  if (mode != EFX3D_ENVELOPED) return;
  for (int e = 0; e < GetEnvelopeCount(); ++e) {
    std::vector<sEfx3dKey>& keys = envelopes[e];
    if (!file.BeginNextChunk("enve")) {
      // Reading: an envelope the file does not hold has no keys.
      keys.clear();
      continue;
    }
    // Reading starts from 0 rather than from the number of keys held before.
    int32_t count = reading ? 0 : int32_t(keys.size());
    file.ItemI32("nOfK", &count);
    if (reading) {
      // The count only bounds the loop: the keys are the "akey" chunks the envelope holds, so a
      // damaged count can neither size the array beyond them nor read a key twice.
      keys.clear();
      // With 80 bytes left, a count of 1000000 reserves 80 / 8 = 10 keys. A negative count
      // reserves none and skips the loop.
      keys.reserve(size_t(std::max<long>(0, std::min<long>(count, file.BytesLeft() /
                                                                      kMinKeyChunkBytes))));
      for (int32_t k = 0; k < count; ++k) {
        if (!file.BeginNextChunk("akey")) {
          CConsole::print(1, "Effect parameter: %d keys do not fit their envelope, %d read",
                          count, k);
          // Leaves only the key loop: the keys read so far stay, and the envelope chunk is still
          // closed below.
          break;
        }
        // The flag is not among the items, so a key that was read has flag 0.
        sEfx3dKey key;
        file.ItemFloat("time", &key.time);
        file.ItemFloat("valu", &key.value);
        file.EndChunk("akey");
        keys.push_back(key);
      }
    } else {
      for (sEfx3dKey& key : keys) {
        file.BeginChunk("akey");
        file.ItemFloat("time", &key.time);
        file.ItemFloat("valu", &key.value);
        file.EndChunk("akey");
      }
    }
    file.EndChunk("enve");
  }
}

// BeginChunk and EndChunk stay paired even for a missing chunk; only the transfer between them is
// skipped.
void CEfx3dParameter::TransferChunk(const char* key, CChunkFile& file) {
  file.BeginChunk(key);
  if (file.GetMode() != CChunkFile::MODE_READ || !file.IsMissing()) Transfer(file);
  file.EndChunk(key);
}

void CEfx3dParameter::Transfer(CChunkFile& file) { TransferCommon(file); }

// ---------------------------------------------------------------------------------------------
// Value kinds

int32_t CEfx3dIntParameter::TruncateToInt(float v) {
  // The conversion is undefined outside the int range and for NaN.
  if (!(v == v)) return 0;
  // INT32_MAX has no exact float, so the test uses 2147483648, the first value that no longer
  // fits. Inside the bounds the cast drops the fraction: 2.7 gives 2 and -2.7 gives -2.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

void CEfx3dIntParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  // A source of an unrelated kind gives only the common part. A blend function parameter passes
  // this cast too, since it derives from this class.
  if (const auto* same = dynamic_cast<const CEfx3dIntParameter*>(&other)) {
    value = same->value;
    constant = same->constant;
  }
}

void CEfx3dIntParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  file.ItemI32("valu", &constant);
  // The constant becomes current at once, so the value is defined before the first evaluation, in
  // enveloped mode too.
  if (file.GetMode() == CChunkFile::MODE_READ) value = constant;
}

void CEfx3dFloatParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  if (const auto* same = dynamic_cast<const CEfx3dFloatParameter*>(&other)) {
    value = same->value;
    constant = same->constant;
  }
}

void CEfx3dFloatParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  file.ItemFloat("valu", &constant);
  if (file.GetMode() == CChunkFile::MODE_READ) value = constant;
}

void CEfx3dColorParameter::SetFromArray(const float* values) {
  // Copies four floats, so values must hold that many.
  std::memcpy(color, values, sizeof color);
}

void CEfx3dColorParameter::UseConstant() { std::memcpy(color, constant, sizeof color); }

// Sets the current colour along with the constant; an enveloped parameter replaces the current one
// at its next evaluation.
void CEfx3dColorParameter::SetConstant(float r, float g, float b, float a) {
  const float values[4] = {r, g, b, a};
  std::memcpy(constant, values, sizeof constant);
  UseConstant();
}

void CEfx3dColorParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  if (const auto* same = dynamic_cast<const CEfx3dColorParameter*>(&other)) {
    std::memcpy(color, same->color, sizeof color);
    std::memcpy(constant, same->constant, sizeof constant);
  }
}

void CEfx3dColorParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  file.ItemFloats("valu", constant, 4);
  if (file.GetMode() == CChunkFile::MODE_READ) UseConstant();
}

void CEfx3dVectorParameter::SetFromArray(const float* values) {
  // Takes three floats; the fourth one in EvaluateAt's array is ignored.
  std::memcpy(vector, values, sizeof vector);
}

void CEfx3dVectorParameter::UseConstant() { std::memcpy(vector, constant, sizeof vector); }

void CEfx3dVectorParameter::SetConstant(float x, float y, float z) {
  const float values[3] = {x, y, z};
  std::memcpy(constant, values, sizeof constant);
  UseConstant();
}

void CEfx3dVectorParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  if (const auto* same = dynamic_cast<const CEfx3dVectorParameter*>(&other)) {
    std::memcpy(vector, same->vector, sizeof vector);
    std::memcpy(constant, same->constant, sizeof constant);
  }
}

void CEfx3dVectorParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  file.ItemFloats("valu", constant, 3);
  if (file.GetMode() == CChunkFile::MODE_READ) UseConstant();
}

void CEfx3dFlagParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  // A trigger passes this cast as well, so a copy takes over a flag that is already raised.
  if (const auto* same = dynamic_cast<const CEfx3dFlagParameter*>(&other)) {
    flag = same->flag;
    constant = same->constant;
  }
}

void CEfx3dFlagParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  TransferByte(file, "valu", &constant);
  if (file.GetMode() == CChunkFile::MODE_READ) flag = constant;
}

// ---------------------------------------------------------------------------------------------
// Events

void CEfx3dEventParameter::Transfer(CChunkFile& file) {
  CEfx3dFlagParameter::Transfer(file);
  // The base has just set flag to the constant. With keys, only a passed key may raise it, so it
  // starts cleared.
  if (file.GetMode() == CChunkFile::MODE_READ && mode == EFX3D_ENVELOPED) flag = 0;
}

// Goes around EvaluateAt and the setter, so the keys' values play no part, only their times.
void CEfx3dEventParameter::Evaluate(CGameTime time) { CheckAt(Seconds(time)); }

void CEfx3dEventParameter::ReleaseResources() {
  flag = constant;
  previousSeconds = Seconds(gGlobalTimer.GetTime());
}

void CEfx3dEventParameter::CheckAt(float seconds) {
  if (mode != EFX3D_ENVELOPED) return;
  float previous = WrapTime(previousSeconds);
  const float t = WrapTime(seconds);
  // The loop went round since the last check: the keys before t count from the loop's start.
  if (t < previous) previous = -(loopEnd - previous);
  for (const sEfx3dKey& key : envelopes[0]) {
    // The range includes its start but not its end, so neighbouring checks do not fire one key
    // twice. With checks at 1.0, 1.5 and 2.0, a key at 1.5 fires in the last one only.
    if (key.time >= previous && key.time < t) {
      flag = 1;
      break;
    }
  }
  // Stored without the loop applied; the next check wraps it itself.
  previousSeconds = seconds;
}

// ---------------------------------------------------------------------------------------------
// Text kinds

CEfx3dStringParameter::~CEfx3dStringParameter() { delete[] text; }

// The old text is freed before value is read, so value must be a different buffer. Null and empty
// both end as a null text, which the PrepareResources methods test for. The copy includes the
// terminating zero.
void CEfx3dStringParameter::SetText(const char* value) {
  delete[] text;
  text = nullptr;
  if (!value || !value[0]) return;
  const size_t length = std::strlen(value);
  text = new char[length + 1];
  std::memcpy(text, value, length + 1);
}

void CEfx3dStringParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dParameter::CopyFrom(other);
  if (const auto* same = dynamic_cast<const CEfx3dStringParameter*>(&other)) {
    SetText(same->text);
    templateIndex = same->templateIndex;
  }
}

void CEfx3dStringParameter::Transfer(CChunkFile& file) {
  TransferCommon(file);
  // TextTag and AfterReading are virtual: the texture kind stores its text under another tag, and
  // the resource kinds load what the text names as soon as it is read.
  file.ItemOwnedString(TextTag(), &text);
  if (file.GetMode() == CChunkFile::MODE_READ) AfterReading();
}

CEfx3dTextureParameter::~CEfx3dTextureParameter() {
  // A bind still held goes back with the parameter; a released one holds none.
  if (glName != 0) ReleaseResources();
}

void CEfx3dTextureParameter::CopyFrom(const CEfx3dParameter& other) {
  // The old bind must go back while slot still names it. The base copies the text but neither slot
  // nor glName, so PrepareResources then makes new ones.
  if (glName != 0) ReleaseResources();
  CEfx3dStringParameter::CopyFrom(other);
  slot = -1;
  PrepareResources();
}

void CEfx3dTextureParameter::ReleaseResources() {
  // A local copy is passed, so slot keeps its number whatever the call does to its argument.
  int released = slot;
  ReleaseTextureId(released);
  glName = 0;
}

void CEfx3dTextureParameter::PrepareResources() {
  if (!gTextureManager || !text) return;
  slot = gTextureManager->Register(text, TEXTURE_OBJECT);
  // The bind uses the index Load returns, not slot, and only after a range check; otherwise glName
  // keeps its value.
  const int index = gTextureManager->Load(slot, 0);
  if (index >= 0 && index < int(gTextureManager->Slots.size()))
    glName = gTextureManager->Slots[size_t(index)].Bind(true);
}

void CEfx3dSoundParameter::PrepareResources() {
  if (!text) return;
  wave = gSoundEngine.FindWave(text, true);
  const char* folder = gMainFeel ? gMainFeel->GetSoundsDirectory() : nullptr;
  // The joined path is a temporary that lives until the call returns. Without a folder the bare
  // text is reported.
  DistReportAddFile(folder ? (std::string(folder) + "\\" + text).c_str() : text);
}

void CEfx3dTemplateParameter::PrepareResources() {
  if (!gTemplateManager || !text) return;
  templateIndex = gTemplateManager->FindTemplateByFileName(text);
  // Called for its loading; the result is not needed here, since users fetch the template again by
  // index.
  if (templateIndex >= 0) gTemplateManager->GetTemplate(templateIndex);
}

CEfx3dParticleSystemParameter::~CEfx3dParticleSystemParameter() { ReleaseTextureId(textureSlot); }

void CEfx3dParticleSystemParameter::Evaluate(CGameTime time) {
  if (running) system.SetTime(Seconds(time));
}

void CEfx3dParticleSystemParameter::StartFromTemplate() {
  // Cleared first, so an early return leaves the system marked as stopped, and Evaluate then
  // passes it no time.
  running = false;
  if (!gTemplateManager || templateIndex < 0) return;
  CBaseTemplate* found = gTemplateManager->GetTemplate(templateIndex);
  // The flag test has to come before the static_cast, which checks nothing itself.
  if (!found || !(found->GetFlags() & 0x1000)) return;
  const auto* systemTemplate = static_cast<const CParticleSystemTemplate*>(found);
  system.Start(0, systemTemplate, nullptr);
  systemTemplate->AcquireTexture(textureSlot);
  system.TextureSlot = textureSlot;
  system.StartSpawning();
  running = true;
}

void CEfx3dParticleSystemParameter::PrepareResources() {
  // The lookup must run first: starting relies on the templateIndex it sets.
  CEfx3dTemplateParameter::PrepareResources();
  StartFromTemplate();
}

void CEfx3dParticleSystemParameter::ReleaseResources() {
  if (running) StartFromTemplate();
}

void CEfx3dParticleSystemParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dStringParameter::CopyFrom(other);
  const auto* same = dynamic_cast<const CEfx3dParticleSystemParameter*>(&other);
  // The base has copied templateIndex, so no search by name is needed.
  if (same && same->running) StartFromTemplate();
}

CEfx3dMeshParameter::CEfx3dMeshParameter() : matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

// The render data frees its own buffers; the template may be gone by then (the library outlives
// the registry), so nothing here reaches back to it.
CEfx3dMeshParameter::~CEfx3dMeshParameter() = default;

void CEfx3dMeshParameter::PrepareResources() {
  CEfx3dTemplateParameter::PrepareResources();
  // Dropping the old state first means that a name without a mesh template leaves the parameter
  // not ready and without render data.
  ready = false;
  renderData.reset();
  CBaseTemplate* found = nullptr;
  if (gTemplateManager && templateIndex >= 0) found = gTemplateManager->GetTemplate(templateIndex);
  auto* mesh = found && (found->GetFlags() & OBJ_MESH) ? dynamic_cast<CMeshTemplate*>(found)
                                                        : nullptr;
  if (!mesh) return;
  mesh->LoadTextures();
  mesh->UploadTextures();
  renderData = std::make_unique<sMeshGeometry>();
  renderData->meshTemplate = mesh;
  renderData->kindBits = kEffectMeshFlags;
  // The render data points into this object, so the parameter must stay at its address while
  // renderData lives. A matrix written later is seen without another setup.
  renderData->matrix = &matrix;
  const std::string name = std::string("efx:") + mesh->Name;
  if (gGameDebugFeel && gGameDebugFeel->Report_mesh_memory_stats)
    CConsole::print(2, "Preparing shaders for mesh sfx: %s\n", name.c_str());
  CMeshObject::SetupDetachedGeometry(*renderData, name.c_str());
  // Set last, once textures and geometry are prepared, because drawing tests it.
  ready = true;
}

void CEfx3dMeshParameter::CopyFrom(const CEfx3dParameter& other) {
  CEfx3dStringParameter::CopyFrom(other);
  const auto* same = dynamic_cast<const CEfx3dMeshParameter*>(&other);
  ready = false;
  // Render data is built anew rather than shared, since it points at its owner's matrix.
  if (same && same->ready) PrepareResources();
}
