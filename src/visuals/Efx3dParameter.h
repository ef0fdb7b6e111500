// Keyframed parameters of effect visualisations: a constant, or up to four key envelopes over
// time with an interpolation mode and an optional loop range. These are the operations of the
// parameter kinds: the value at a time, the event check, copying, the parameter's part of the
// ".vis" chunk format, and the resource steps of the kinds that name a texture, a sound or a
// template. The primitives that own parameters belong to the visualisations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "visuals/ParticleSystem.h"

class CChunkFile;
struct sMeshGeometry;

struct sEfx3dKey {
  float value = 0;
  float time = 0;  // seconds
  uint8_t flag = 0;
};

// What "parT" stores: the kind of value a parameter holds.
enum eEfx3dParameterKind : uint8_t {
  EFX3D_INTEGER = 0,
  EFX3D_FLOAT = 1,
  EFX3D_COLOR = 2,
  EFX3D_TEXTURE = 3,
  EFX3D_SWITCH = 4,
  EFX3D_BLEND_FUNCTION = 5,
  EFX3D_VECTOR = 6,
  EFX3D_NAME = 7,
  EFX3D_TRIGGER = 10,
};

enum eEfx3dMode : uint8_t { EFX3D_CONSTANT = 0, EFX3D_ENVELOPED = 1 };
enum eEfx3dInterpolation : uint8_t { EFX3D_STEP = 0, EFX3D_LINEAR = 1, EFX3D_CUBIC = 2 };
enum eEfx3dValueKind : int32_t { EFX3D_VALUE_SCALAR = 0, EFX3D_VALUE_COLOR = 1,
                                 EFX3D_VALUE_VECTOR = 2 };

class CEfx3dParameter {
 public:
  enum : int { kMaxEnvelopes = 4 };

  CEfx3dParameter() = default;
  CEfx3dParameter(const CEfx3dParameter&) = delete;
  CEfx3dParameter& operator=(const CEfx3dParameter&) = delete;

  // The virtual operations in their table's order.
  // The value at a game time (counter ticks).
  virtual void Evaluate(CGameTime time) { EvaluateAt(Seconds(time)); }
  virtual ~CEfx3dParameter() = default;
  virtual void SetFromArray(const float* values) {}
  virtual void SetFromFloat(float value) {}
  virtual void UseConstant() {}
  // Whether keys may drive the value: false for the kinds that name something.
  virtual bool IsAnimatable() const { return true; }
  // Everything but the type, from a parameter of the same kind.
  virtual void CopyFrom(const CEfx3dParameter& other);
  // The parameter as a chunk named by its key; reading leaves it alone when that chunk is
  // missing.
  virtual void TransferChunk(const char* key, CChunkFile& file);
  // The parameter's items in the chunk file's mode.
  virtual void Transfer(CChunkFile& file);
  virtual void ReleaseResources() {}
  virtual void PrepareResources() {}

  // The value at a time in seconds (the envelopes' unit).
  void EvaluateAt(float seconds);
  // One envelope's value at a time in seconds, the loop already applied.
  float EvaluateEnvelope(int envelope, float seconds) const;
  // The time the loop maps t to; t itself without a usable loop.
  float WrapTime(float t) const;
  // 1, 3 or 4 by the value kind.
  int GetEnvelopeCount() const;
  static float Seconds(CGameTime time);

  uint8_t type = 0;  // eEfx3dParameterKind, as the file stores it
  uint8_t mode = EFX3D_CONSTANT;
  uint8_t interpolation = EFX3D_LINEAR;
  uint8_t loop = 0;
  float loopBegin = 0;
  float loopEnd = 0;
  uint8_t isEnabled = 0;  // an optional parameter is in use
  int32_t valueKind = EFX3D_VALUE_SCALAR;
  uint8_t clamp = 0;  // a float is read clamped to 0..1
  std::vector<sEfx3dKey> envelopes[kMaxEnvelopes];

 protected:
  explicit CEfx3dParameter(uint8_t kind) : type(kind) {}
  void TransferCommon(CChunkFile& file);
};

// Integers take evaluated values truncated towards zero.
class CEfx3dIntParameter : public CEfx3dParameter {
 public:
  CEfx3dIntParameter() : CEfx3dParameter(EFX3D_INTEGER) {}
  // Beyond the int range the value saturates, and NaN gives 0.
  void SetFromFloat(float v) override { value = TruncateToInt(v); }
  void UseConstant() override { value = constant; }
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  static int32_t TruncateToInt(float v);
  int32_t value = 0;
  int32_t constant = 0;

 protected:
  explicit CEfx3dIntParameter(uint8_t kind) : CEfx3dParameter(kind) {}
};

// The "blen" value of a drawing primitive (see Efx3dDrawing.h for what it maps to).
class CEfx3dBlendFunctionParameter : public CEfx3dIntParameter {
 public:
  CEfx3dBlendFunctionParameter() : CEfx3dIntParameter(EFX3D_BLEND_FUNCTION) {}
  bool IsAnimatable() const override { return false; }
};

class CEfx3dFloatParameter : public CEfx3dParameter {
 public:
  CEfx3dFloatParameter() : CEfx3dParameter(EFX3D_FLOAT) {}
  void SetFromFloat(float v) override { value = v; }
  void UseConstant() override { value = constant; }
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  // The current value as the primitives read it: within 0..1 when the clamp flag is set.
  float Get() const { return clamp ? (value < 0 ? 0 : value > 1 ? 1 : value) : value; }
  float value = 0;
  float constant = 0;
};

class CEfx3dColorParameter : public CEfx3dParameter {
 public:
  CEfx3dColorParameter() : CEfx3dParameter(EFX3D_COLOR) { valueKind = EFX3D_VALUE_COLOR; }
  void SetFromArray(const float* values) override;
  void UseConstant() override;
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  void SetConstant(float r, float g, float b, float a);
  float color[4] = {1, 1, 1, 1};
  float constant[4] = {1, 1, 1, 1};
};

class CEfx3dVectorParameter : public CEfx3dParameter {
 public:
  CEfx3dVectorParameter() : CEfx3dParameter(EFX3D_VECTOR) { valueKind = EFX3D_VALUE_VECTOR; }
  void SetFromArray(const float* values) override;
  void UseConstant() override;
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  void SetConstant(float x, float y, float z);
  float vector[3] = {0, 0, 0};
  float constant[3] = {0, 0, 0};
};

// The kinds that hold a text: a file name or a plain string ("str"; the texture kind "name").
// As it stands, the plain text of event and animation names, which resolves nothing.
class CEfx3dStringParameter : public CEfx3dParameter {
 public:
  CEfx3dStringParameter() : CEfx3dParameter(EFX3D_NAME) {}
  ~CEfx3dStringParameter() override;
  bool IsAnimatable() const override { return false; }
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  void SetText(const char* text);  // none for null or empty
  char* text = nullptr;            // owned
  int32_t templateIndex = -1;

 protected:
  explicit CEfx3dStringParameter(uint8_t kind) : CEfx3dParameter(kind) {}
  virtual const char* TextTag() const { return "str"; }
  // What reading the text brings in.
  virtual void AfterReading() {}
};

class CEfx3dTextureParameter : public CEfx3dStringParameter {
 public:
  CEfx3dTextureParameter() : CEfx3dStringParameter(EFX3D_TEXTURE) {}
  ~CEfx3dTextureParameter() override;
  // The name, then a bind of its own: the pattern a copy comes from has given its bind back
  // once the library worked out its bounds.
  void CopyFrom(const CEfx3dParameter& other) override;
  // Drops the slot's bind and load references.
  void ReleaseResources() override;
  // Registers the file as an object texture, loads and binds it (pixels freed).
  void PrepareResources() override;
  int32_t slot = -1;
  unsigned glName = 0;

 protected:
  const char* TextTag() const override { return "name"; }
  void AfterReading() override { PrepareResources(); }
};

class CEfx3dSoundParameter : public CEfx3dStringParameter {
 public:
  // Registers the wave with the sound engine as a 3D wave and reports it.
  void PrepareResources() override;
  int32_t wave = -1;

 protected:
  void AfterReading() override { PrepareResources(); }
};

class CEfx3dTemplateParameter : public CEfx3dStringParameter {
 public:
  // Finds the template by file name and loads it.
  void PrepareResources() override;

 protected:
  void AfterReading() override { PrepareResources(); }
};

// Drives a particle system of the named template: its time follows the effect's.
class CEfx3dParticleSystemParameter : public CEfx3dTemplateParameter {
 public:
  ~CEfx3dParticleSystemParameter() override;
  void Evaluate(CGameTime time) override;
  // Starts the system again from the template when the source's was running.
  void CopyFrom(const CEfx3dParameter& other) override;
  // Finds and loads the template; a particle-system template starts the system spawning.
  void PrepareResources() override;
  // A running system starts again on its template.
  void ReleaseResources() override;
  CParticleSystem system;
  bool running = false;
  int textureSlot = 0;

 private:
  void StartFromTemplate();
};

// Names a mesh template that a mesh primitive shows, with the render data that draws it.
class CEfx3dMeshParameter : public CEfx3dTemplateParameter {
 public:
  CEfx3dMeshParameter();
  ~CEfx3dMeshParameter() override;
  // Finds and loads the template; a mesh template gets its textures and new render data, its
  // shaders prepared under "efx:<template>", and the parameter is ready.
  void PrepareResources() override;
  void CopyFrom(const CEfx3dParameter& other) override;
  bool ready = false;
  std::unique_ptr<sMeshGeometry> renderData;
  Matrix matrix;  // the world matrix the render data draws with
};

// A switch: on for any evaluated value at or above zero.
class CEfx3dFlagParameter : public CEfx3dParameter {
 public:
  CEfx3dFlagParameter() : CEfx3dParameter(EFX3D_SWITCH) {}
  void SetFromFloat(float v) override { flag = v >= 0 ? 1 : 0; }
  void UseConstant() override { flag = constant; }
  void CopyFrom(const CEfx3dParameter& other) override;
  void Transfer(CChunkFile& file) override;
  uint8_t flag = 0;
  uint8_t constant = 0;

 protected:
  explicit CEfx3dFlagParameter(uint8_t kind) : CEfx3dParameter(kind) {}
};

// A trigger fires when the time passes one of its keys; its owner clears the fired flag after
// acting on it.
class CEfx3dEventParameter : public CEfx3dFlagParameter {
 public:
  CEfx3dEventParameter() : CEfx3dFlagParameter(EFX3D_TRIGGER) {}
  void Evaluate(CGameTime time) override;
  void Transfer(CChunkFile& file) override;
  // Back to the constant, the checks counting from the game's current time.
  void ReleaseResources() override;
  // The event check between the previous time and t, in seconds.
  void CheckAt(float seconds);
  float previousSeconds = 0;  // the time of the last check
};
