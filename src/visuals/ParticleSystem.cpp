/*
 * Simulates particles in a fixed ring and draws them as textured quads, or as streaks when there
 * is no texture. A user calls Start and StartSpawning once, then SetTime, Update and Draw in that
 * order for each frame; Update works with the step between the last two times. Live particles run
 * from Oldest up to but not including Next, and equal indices mean an empty ring. With
 * Global_physics they are simulated in world space and stay behind when the emitter moves.
 * Otherwise they live in the emitter's space and its matrix is applied at drawing.
 */
#include "visuals/ParticleSystem.h"

#include <cfloat>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/SpriteDrawing.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"
#include "terrain/Terrain.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/manager/ObjectBlock.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
// A spawn count above the ring would only overwrite what it just made.
constexpr float kMaxSpawnCount = float(CParticleSystem::kRingSize);

// Without a terrain the caller's own height comes back, so a particle meant for the ground stays
// where it was.
float TerrainHeightAt(float x, float z, float fallback) {
  const CObjectManager* manager = gObjectManager;
  if (!manager || !manager->Terrain) return fallback;
  return manager->Terrain->GetInterpolatedHeight(x, z);
}

// The rotation about one axis by an angle in degrees, for row vectors: rows are the images of
// the axes.
Matrix AxisRotation(int axis, float degrees) {
  // For axis 2 and 90 degrees the first row becomes (0, 1, 0, 0): the x axis turns onto y.
  const float a = degrees * kDegreesToRadians;
  const float c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0: return Matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    case 1: return Matrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    default: return Matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  }
}

// Moves a coordinate away from the centre; one on the centre moves towards +infinity.
float SpreadAway(float value, float centre, float step) {
  return value >= centre ? value + step : value - step;
}

// Keeps a coordinate within centre +- half by jumping a whole range across.
float WrapAround(float value, float centre, float half) {
  // Jumps only once per call: around 100 with a half of 10, 88 becomes 108, but 60 becomes 80 and
  // needs further updates to get inside.
  if (value < centre - half) return value + 2 * half;
  if (value > centre + half) return value - 2 * half;
  return value;
}

}  // namespace

// TextureSlot is not touched, because whoever took the texture still has to give it back.
void CParticleSystem::Reset() {
  for (sParticle& particle : Particles) particle = sParticle{};
  for (sParticle& particle : Particles) particle.velocity.Set(0, 0, 0, 1);
  Template = nullptr;
  Owner = nullptr;
  PreviousTime = Time = 0;
  Spawning = false;
  Oldest = Next = 0;
  SpawnScale = 1.0f;
  Bounds.Reset();
  Scale.Set(1, 1, 1, 1);
  EmitterMatrix = kIdentity;
  Rotation.Set(0, 0, 0, 1);
  Camera = nullptr;
  BoundObject = nullptr;
  BoundStamp = 0;
}

// Empties the ring by its indices alone; old particles stay in their slots until overwritten. The
// owner arrives as an untyped pointer and is cast straight back, so it must have been a
// CBaseObject pointer when passed. Spawning is left as it was: StartSpawning is a separate call.
void CParticleSystem::Start(float seconds, const CParticleSystemTemplate* systemTemplate,
                            const void* owner) {
  Template = systemTemplate;
  Owner = owner;
  Camera = nullptr;
  Scale = owner ? static_cast<const CBaseObject*>(owner)->Scale : Vector(1, 1, 1, 1);
  Rotation.Set(0, 0, 0, 1);
  Oldest = Next = 0;
  Bounds.Reset();
  // Equal times make the first step zero long if Update comes before SetTime.
  Time = PreviousTime = seconds;
}

void CParticleSystem::StartSpawning() {
  Spawning = true;
  // One particle is owed from the outset, so the first Update emits one even if no time has
  // passed.
  SpawnScale = 1.0f;
}

void CParticleSystem::StopSpawning() { Spawning = false; }

// Meant to be called once a frame: a second call with the same time makes the step zero.
void CParticleSystem::SetTime(float seconds) {
  PreviousTime = Time;
  Time = seconds;
}

void CParticleSystem::BindMeshObject(const CBaseObject* object) {
  BoundObject = object;
  // The stamp is kept beside the pointer so that BoundMeshObject can ask the registry whether this
  // very object still lives before anyone reads through the pointer.
  BoundStamp = object && gObjectManager ? gObjectManager->Registry.GetStamp(object) : 0;
}

const CBaseObject* CParticleSystem::BoundMeshObject() const {
  if (!BoundObject || !gObjectManager) return nullptr;
  return gObjectManager->Registry.IsAlive(BoundObject, BoundStamp) ? BoundObject : nullptr;
}

float CParticleSystem::Uniform() const {
  // A draw of 0 gives 1 and one of 32767 gives -1, both ends included.
  return 1.0f - 2.0f * float(RandomNext(RANDOM_VISUAL)) / 32767.0f;
}

// Gives one coordinate of the spawn point within the emitter, chosen by the template's animation
// kind for that axis: random over the full width, fixed at either edge, in the centre, or swinging
// as a sine. An unknown kind stays at the centre.
float CParticleSystem::EmitterCurve(int kind, float cycleTime, float cycleOffset,
                                    float scale) const {
  const float c = (Template ? Template->Emitter_scale : 1.0f) * scale;
  switch (kind) {
    case 0: return 10 * c * Uniform();
    case 1: return -10 * c;
    case 2: return 10 * c;
    case 3: return 0;
    case 4: {
      // A zero cycle time stands still at the offset's phase rather than dividing by zero.
      const float cycles = cycleTime != 0 ? Time / cycleTime : 0;
      // Runs on the system's clock, not on a particle's age. With a cycle time of 4 and an offset
      // of 0.25, time 0 gives sin of a quarter turn, so 10c, and time 1 gives half a turn, so 0.
      return 10 * c * std::sin(kTwoPi * (cycles + cycleOffset));
    }
    case 5: return 10 * c * Uniform() - (10 - c);
    case 6: return 10 * c * Uniform() + (10 - c);
    default: return 0;
  }
}

// The system's own camera comes before the main one, and without either the origin stands in.
Vector CParticleSystem::CameraPosition() const {
  if (Camera) return Camera->GetPosition();
  if (gMainCamera) return gMainCamera->GetPosition();
  return Vector(0, 0, 0, 1);
}

// Picks a random vertex of the object's current pose. The position is written only on success, so
// on false the caller keeps what it had.
bool CParticleSystem::EmitFromMesh(const CBaseObject& object, Vector& position) const {
  auto* mesh = dynamic_cast<CMeshObject*>(const_cast<CBaseObject*>(&object));
  const CVertexData* data = mesh ? mesh->GetPoseVertexData() : nullptr;
  if (!data || data->vertexCount <= 0 || !data->positions) return false;
  const int index = RandomNext(RANDOM_VISUAL) % data->vertexCount;
  // Four floats belong to each vertex; the fourth weights how far a character's vertical offset
  // moves it.
  const float* v = data->positions + size_t(index) * 4;
  Vector vertex(v[0], v[1], v[2], 1);
  if (const auto* character = dynamic_cast<const CBaseCharacterObject*>(&object))
    vertex.y += v[3] * character->VerticalOffset;
  position = object.renderMatrix * vertex;
  return true;
}

// Needs a template, which Spawn has checked. The order of the cases decides: the camera comes
// first, then the centre, then a bound object, and the emitter curves only when none of these
// applies.
Vector CParticleSystem::SpawnPosition(const Matrix& spawnMatrix,
                                      const Vector& cameraPosition) const {
  const CParticleSystemTemplate& t = *Template;
  if (t.Attached_to_camera) {
    // Fills a box reaching ten times the scale to each side of the camera, the same range at whose
    // edges Update wraps x and z.
    const float x = Uniform() * Scale.x;
    const float y = Uniform() * Scale.y;
    const float z = Uniform() * Scale.z;
    return Vector(cameraPosition.x + 10 * x, cameraPosition.y + 10 * y, cameraPosition.z + 10 * z,
                  1);
  }
  Vector position = spawnMatrix[3];
  if (t.Start_in_center) return position;
  // An object without vertices emits at the emitter's centre.
  if (const CBaseObject* object = BoundMeshObject()) {
    // The result can be ignored because the position already holds the emitter's centre.
    EmitFromMesh(*object, position);
    return position;
  }
  const float x = EmitterCurve(t.Emitter_x_animation, t.Emitter_x_cycle_time,
                               t.Emitter_x_cycle_offset, t.Emitter_x_scale);
  const float y = EmitterCurve(t.Emitter_y_animation, t.Emitter_y_cycle_time,
                               t.Emitter_y_cycle_offset, t.Emitter_y_scale);
  const float z = EmitterCurve(t.Emitter_z_animation, t.Emitter_z_cycle_time,
                               t.Emitter_z_cycle_offset, t.Emitter_z_scale);
  return spawnMatrix * Vector(x, y, z, 1);
}

// Writes new particles at Next with a full life. Callers must bound the count, as the loop runs it
// out in full.
void CParticleSystem::Spawn(int count, const Matrix& spawnMatrix) {
  if (!Template || !Spawning) return;
  const CParticleSystemTemplate& t = *Template;
  const Vector cameraPosition = t.Attached_to_camera ? CameraPosition() : Vector(0, 0, 0, 1);
  const float size = t.Start_size / t.SizeReference() * Scale.x;
  for (int i = 0; i < count; ++i) {
    sParticle& particle = Particles[Next];
    Vector position = SpawnPosition(spawnMatrix, cameraPosition);
    if (t.Spawn_on_ground) position.y = TerrainHeightAt(position.x, position.z, position.y);
    position.w = 1;
    // Two independent sets of random numbers: one spreads the velocity equally on all axes, the
    // other by an amount of its own for each axis.
    const float rx = Uniform(), ry = Uniform(), rz = Uniform();
    const float ex = Uniform(), ey = Uniform(), ez = Uniform();
    const Vector& start = t.Start_velocity;
    const Vector& extra = t.Extra_rand_velocity;
    const Vector velocity(start.x + t.Rand_velocity * rx + extra.x * ex,
                          start.y + t.Rand_velocity * ry + extra.y * ey,
                          start.z + t.Rand_velocity * rz + extra.z * ez, 0);
    particle.position = position;
    // The velocity has w = 0, so the matrix turns and scales it without adding the emitter's
    // position.
    particle.velocity = spawnMatrix * velocity;
    particle.velocity.w = 0;
    particle.colour = t.Start_color;
    particle.size = size;
    particle.node = 0;
    // Life counts down from 1 to 0 whatever the real lifetime; the template's LifeStep turns
    // seconds into this measure.
    particle.life = 1;
    Next = (Next + 1) % kRingSize;
    // A full ring gives up its oldest particle, since equal indices would read as empty. In a ring
    // of 4 with Oldest 0 and Next 3, one more spawn moves Next to 0 and Oldest to 1, so at most
    // three are alive.
    if (Next == Oldest) Oldest = (Oldest + 1) % kRingSize;
  }
}

// Spawns first and then moves all live particles, so new ones take part in the same step. That
// also replaces the size and colour Spawn gave them with the values from the keyframes.
void CParticleSystem::Update(const Matrix& emitterMatrix) {
  if (!Template) return;
  const CParticleSystemTemplate& t = *Template;
  if (!t.Global_physics) EmitterMatrix = emitterMatrix;
  // Particles in the emitter's space spawn around the origin, because DrawMatrix applies the
  // emitter's matrix later; applying it here too would count it twice.
  const Matrix& spawnMatrix = t.Global_physics ? emitterMatrix : kIdentity;
  const Vector centre = spawnMatrix[3];

  // A previous time of 0 counts as not started: a step measured from there could be as long as the
  // whole running time.
  const float dt = PreviousTime == 0 ? 0 : Time - PreviousTime;
  const float lifeStep = t.LifeStep(dt);
  Rotation = Rotation + t.Rotate_system * dt;
  const Vector cameraPosition = t.Attached_to_camera ? CameraPosition() : Vector(0, 0, 0, 1);
  const Vector gravityStep = t.Gravity * dt * Scale;

  // The count is bounded before it becomes an int: no rate or step can stall a frame.
  SpawnScale += dt * t.Spawning_rate;
  // The fraction is carried over: a rate of 25 a second with steps of 0.02 adds 0.5 each time, so
  // a particle appears at every second update.
  const float whole = std::trunc(SpawnScale);
  if (!std::isfinite(whole)) {
    // An infinity or NaN would survive every later addition and end the spawning for good, so the
    // count starts again from 0.
    SpawnScale = 0;
  } else {
    Spawn(whole > kMaxSpawnCount ? kRingSize : whole > 0 ? int(whole) : 0, spawnMatrix);
    // Subtracted even when Spawn made nothing because spawning is off, or fewer because of the
    // limit, so no backlog builds up to burst out later.
    SpawnScale -= whole;
  }

  Bounds.Reset();
  const int last = t.KeyframeCount - 1;
  const float sizeFactor = Scale.x / t.SizeReference();
  const float spread = dt * t.Spread;
  const float attraction = dt * t.Attractor;
  // The loop has its own index, so moving Oldest forward inside it does not disturb the walk.
  for (int i = Oldest; i != Next; i = (i + 1) % kRingSize) {
    sParticle& p = Particles[i];
    p.position = p.position + p.velocity * dt;
    p.position.x = SpreadAway(p.position.x, centre.x, spread);
    p.position.y = SpreadAway(p.position.y, centre.y, spread);
    p.position.z = SpreadAway(p.position.z, centre.z, spread);
    if (t.Attached_to_camera) {
      p.position.x = WrapAround(p.position.x, cameraPosition.x, 10 * Scale.x);
      p.position.z = WrapAround(p.position.z, cameraPosition.z, 10 * Scale.z);
      if (t.Spawn_on_ground)
        p.position.y = TerrainHeightAt(p.position.x, p.position.z, p.position.y);
    }
    // Comes after the move, so gravity shows in the position from the next step on.
    p.velocity = p.velocity + gravityStep;

    // The times are not sorted: a particle never leaves the table's last segment.
    if (p.node < 0 || p.node > last - 1) p.node = last - 1 < 0 ? 0 : last - 1;
    const sParticleKeyframe& a = t.Keyframes[p.node];
    // With a single keyframe both ends are the same one, and its values are used unblended.
    const sParticleKeyframe& b = t.Keyframes[p.node + 1 <= last ? p.node + 1 : p.node];
    const float span = b.time - a.time;
    // The age, 1 - life, is placed between the two times: with times 0.2 and 0.6 and a life of
    // 0.7, f = (0.3 - 0.2) / 0.4 = 0.25, so a quarter of b and three quarters of a. Equal times
    // take b outright.
    const float f = span != 0 ? ((1 - p.life) - a.time) / span : 1.0f;
    p.size = sizeFactor * (f * b.size + (1 - f) * a.size);
    p.colour = b.colour * f + a.colour * (1 - f);
    // The pull grows with the distance from the centre; a negative Attractor pushes outwards
    // instead.
    if (t.Attractor != 0) p.velocity = p.velocity - (p.position - centre) * attraction;

    p.life -= lifeStep;
    if (p.life <= 0) {
      // Particles start with life 1 in ring order and lose the same step, so the dead ones are at
      // the front and moving Oldest once for each frees the right slot. Giving particles different
      // lifetimes would break this.
      Oldest = (Oldest + 1) % kRingSize;
    } else if (1 - p.life > b.time && p.node + 1 < last) {
      // Advances one segment per update at most; after a long step the particle catches up over
      // the following ones.
      ++p.node;
    }
    // In the space of the simulation, so without Global_physics these bounds are relative to the
    // emitter. A particle that died in this step is still included.
    Bounds.Expand(p.position.x, p.position.y, p.position.z);
  }
}

Matrix CParticleSystem::DrawMatrix() const {
  // Under Global_physics the positions are world positions already and need no further transform.
  if (!Template || Template->Global_physics) return kIdentity;
  // A point turns about x first, then y, then z, and goes through the emitter matrix last.
  return EmitterMatrix * AxisRotation(2, Rotation.z) * AxisRotation(1, Rotation.y) *
         AxisRotation(0, Rotation.x);
}

void CParticleSystem::Draw(bool useFogColour) {
  if (!Template || Oldest == Next) return;
  const CParticleSystemTemplate& t = *Template;
  if (!gNRAParticles.BeginBatch()) return;
  const Matrix drawMatrix = DrawMatrix();
  *gNRAParticles.BatchMatrix() = drawMatrix;
  CRenderShader* shader = gNRAParticles.Shader();
  shader->SetBlendKind(t.Blend_function);
  shader->renderClassOverride = RENDER_CLASS_BLENDED;
  // Called after the blend kind and the override are set, as it works the class out from the
  // shader's settings.
  shader->UpdateRenderClass();
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  if (t.Two_sided == 1) {
    shader->twoSided = 1;
    shader->backFaceCulling = 0;
  }
  const CSceneMainFeel* scene = gSceneMainFeel;
  if (useFogColour && scene && scene->Fog_mode != 0) {
    const float fog[4] = {scene->Fog_color.x, scene->Fog_color.y, scene->Fog_color.z,
                          scene->Fog_color.w};
    shader->SetConstantColor(fog);
  }
  // Slot 0 means that no texture was acquired, and the particles become lines.
  if (TextureSlot == 0) {
    DrawStreaks();
  } else {
    DrawQuads(drawMatrix);
  }
  gNRAParticles.EndBatch();
}

void CParticleSystem::DrawStreaks() {
  if (CRenderShaderStages* stage = gNRAParticles.Stager()) stage->texture0 = 0;
  if (!gNRAParticles.BeginElement(PRIMITIVE_LINES)) return;
  const int start = gNRAParticles.Cursor();
  for (int i = Oldest; i != Next; i = (i + 1) % kRingSize) {
    const sParticle& p = Particles[i];
    // The streak reaches back over a tenth of a second of flight: a speed of 20 gives a length of
    // 2. The tail has zero alpha, so the line fades out backwards.
    const Vector tail = p.position - p.velocity * 0.1f;
    gNRAParticles.SetColor(p.colour.x, p.colour.y, p.colour.z, 0);
    gNRAParticles.AddPosition(tail.x, tail.y, tail.z);
    gNRAParticles.SetColor(p.colour.x, p.colour.y, p.colour.z, p.colour.w);
    gNRAParticles.AddPosition(p.position.x, p.position.y, p.position.z);
  }
  // The cursor's advance is the number of vertices just added, two for each live particle.
  gNRAParticles.AddSequentialIndices(gNRAParticles.Cursor() - start);
  gNRAParticles.EndElement();
}

void CParticleSystem::DrawQuads(const Matrix& drawMatrix) {
  const CParticleSystemTemplate& t = *Template;
  if (CRenderShaderStages* stage = gNRAParticles.Stager()) {
    stage->enabled = 1;
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(TextureSlot) : 0;
  }
  if (!gNRAParticles.BeginElement(PRIMITIVE_QUADS)) return;
  Vector right, up;
  if (t.Face_camera) {
    // The camera's own right and up axes in the particles' space.
    const Matrix view = gCurrentViewMatrix ? *gCurrentViewMatrix : kIdentity;
    // Takes the camera's axes back through both the view and the particles' own matrix. Once the
    // batch applies that matrix again, the quads face the camera however the system is turned.
    const Matrix inverse = CofactorInverse(view * drawMatrix);
    right.Set(inverse[0].x, inverse[0].y, inverse[0].z, 0);
    up.Set(inverse[1].x, inverse[1].y, inverse[1].z, 0);
  } else {
    right.Set(t.Face_plane_u.x, t.Face_plane_u.y, t.Face_plane_u.z, 0);
    up.Set(t.Face_plane_v.x, t.Face_plane_v.y, t.Face_plane_v.z, 0);
  }
  const int n = t.FrameGrid();
  const float frames = float(n) * float(n);
  const float tile = 1.0f / float(n);
  const float perLife = frames * t.Animation_cycles;
  // No live particle has a life of -1, so the first one always computes its frame. Neighbours born
  // together share the same life and reuse the result.
  float lastLife = -1, u0 = 0, v0 = 0;
  const int start = gNRAParticles.Cursor();
  for (int i = Oldest; i != Next; i = (i + 1) % kRingSize) {
    const sParticle& p = Particles[i];
    if (p.life != lastLife) {
      lastLife = p.life;
      // Reduced while still a float, so no life or cycle count overflows the conversion.
      float frame = std::fmod(std::trunc((1 - p.life) * perLife), frames);
      // A negative frame wraps round to the end of the grid, and NaN, which fails both
      // comparisons, becomes frame 0.
      if (!(frame >= 0)) frame = frame < 0 ? frame + frames : 0;
      // A grid of up to 2^31 frames a side still counts its frames without overflow.
      const int64_t k = int64_t(frame) % (int64_t(n) * n);
      // Frames run along a row from the highest v downwards. With a 4 by 4 grid, 2 cycles and a
      // life of 0.4, 0.6 * 32 truncates to 19, which wraps to frame 3: column 3, row 0, so u0 and
      // v0 are both 0.75.
      const int64_t column = k % n, row = k / n;
      u0 = float(column) * tile;
      v0 = float(n - 1 - row) * tile;
    }
    // The size is half an edge: a particle of size 1 covers a quad 2 units wide.
    const Vector r = right * p.size, v = up * p.size;
    const Vector corners[4] = {p.position - r - v, p.position + r - v, p.position + r + v,
                               p.position - r + v};
    const float uv[4][2] = {{u0, v0}, {u0 + tile, v0}, {u0 + tile, v0 + tile}, {u0, v0 + tile}};
    for (int c = 0; c < 4; ++c) {
      gNRAParticles.SetColor(p.colour.x, p.colour.y, p.colour.z, p.colour.w);
      gNRAParticles.SetTexCoord0(uv[c][0], uv[c][1]);
      gNRAParticles.AddPosition(corners[c].x, corners[c].y, corners[c].z);
    }
  }
  gNRAParticles.AddSequentialIndices(gNRAParticles.Cursor() - start);
  gNRAParticles.EndElement();
}

// Writes or reads by the file's mode: first the template's reference, then one fixed little-endian
// record. The particles themselves are not stored. The byte offsets of the store and load calls
// must match, and changing one breaks existing saves.
void CParticleSystem::Save(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  void* t = const_cast<CParticleSystemTemplate*>(Template);
  file.ItemTemplateRef("tplN", &t);
  if (reading) {
    // A save may name a template of another kind: the system runs only with its own kind.
    auto* named = static_cast<CBaseTemplate*>(t);
    Template = named && (named->GetFlags() & OBJ_PARTICLE_SYSTEM)
                   ? dynamic_cast<const CParticleSystemTemplate*>(named)
                   : nullptr;
  }
  // Zeroed first, so bytes no field covers are written as 0.
  uint8_t b[kRecordSize] = {};
  if (!reading) {
    StoreI32(b, Reserved);
    StoreF32(b + 4, PreviousTime);
    StoreF32(b + 8, Time);
    StoreU32(b + 12, Spawning ? 1 : 0);
    StoreI32(b + 16, Oldest);
    StoreI32(b + 20, Next);
    StoreF32(b + 24, SpawnScale);
    StoreVector(b + 28, Bounds.min);
    StoreVector(b + 44, Bounds.max);
    StoreVector(b + 60, Scale);
    for (int row = 0; row < 4; ++row) StoreVector(b + 76 + 16 * row, EmitterMatrix[row]);
    StoreVector(b + 140, Rotation);
  }
  file.Item("ps_1", b, kRecordSize);
  if (!reading) return;
  // Pointers into the running game mean nothing after a load, so whoever uses the system must bind
  // its object again.
  Camera = nullptr;
  BoundObject = nullptr;
  BoundStamp = 0;
  // Without the record the remaining fields keep their present values, although the template has
  // already been replaced.
  if (!file.ItemFound()) return;
  // Ring indices from a file index the ring: outside it they would run past the particles.
  const int32_t oldest = LoadI32(b + 16), next = LoadI32(b + 20);
  if (oldest < 0 || oldest >= kRingSize || next < 0 || next >= kRingSize) {
    CConsole::print(1, "Particle system record refused: ring indices %d and %d lie outside 0 to %d",
                    int(oldest), int(next), kRingSize - 1);
    // Leaves before any field of the record is taken over, so a refused record is never half
    // applied.
    return;
  }
  Reserved = LoadI32(b);
  // Both times come back, so the first step after loading is measured on the saved clock.
  PreviousTime = LoadF32(b + 4);
  Time = LoadF32(b + 8);
  Spawning = LoadU32(b + 12) != 0;
  // The slots are not saved: the ring restarts empty where the saved one ended.
  Oldest = Next = next;
  SpawnScale = LoadF32(b + 24);
  Bounds.min = LoadVector(b + 28);
  Bounds.max = LoadVector(b + 44);
  Scale = LoadVector(b + 60);
  for (int row = 0; row < 4; ++row) EmitterMatrix[row] = LoadVector(b + 76 + 16 * row);
  Rotation = LoadVector(b + 140);
}
