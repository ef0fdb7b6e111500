/*
 * Draws objects on a map as trails of textured quads that darken with age. The radar owns the
 * trackers; a tracker keeps a ring of quads, adds points at the spawn interval and draws the whole
 * ring in one call. Trackers lean on their radar for settings: RadarPosition turns world places
 * into map units, and the colour ramp shades the ring. Draw advances the trackers as well as
 * painting them, and it is where dead ones leave the list.
 */
#include "ui/LEUserInterfaceBioRadar.h"

#include <algorithm>

#include "core/Console.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "render/VertexMemory.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/objects/BaseObject.h"

namespace {

// An index of -1, which ObjectTexture holds when there is no texture, falls out of range here and
// gives null.
CTextureSlot* SlotOf(int slot) {
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return nullptr;
  return &gTextureManager->Slots[size_t(slot)];
}

// Texture corners in the order in which AddPoint writes the quad's corners; the two must change
// together.
constexpr float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Trackers

CLEUserInterfaceBioRadarTracker::CLEUserInterfaceBioRadarTracker(CBaseObject* object,
                                                                 CLEUserInterfaceBioRadar* radar,
                                                                 float quadSide,
                                                                 const CGameTime& now)
    : Radar(radar), QuadSide(quadSide) {
  Tracked.Set(object);
  // A tracker without an object is dead from the start and gets no ring; Draw removes it.
  if (!object) {
    Dead = 1;
    return;
  }
  CGameTime step;
  step.Set(double(radar->spawnTime > 0 ? radar->spawnTime : 0));
  NextSpawnTime = now + step;
  LastTime = now;
  // Gives the first interpolation a place to start from, matching LastTime above.
  radar->RadarPosition(*object, LastPosition);
  const int n = radar->TrackerLength;
  Quads.assign(size_t(n), sQuad{});
  // A quad takes 8 floats, u and v for 4 corners. They never change, so they are filled once here
  // while AddPoint rewrites the positions.
  TexCoords.resize(size_t(n) * 8);
  for (int q = 0; q < n; ++q)
    for (int c = 0; c < 4; ++c) {
      TexCoords[size_t(q) * 8 + size_t(c) * 2] = kCornerUV[c][0];
      TexCoords[size_t(q) * 8 + size_t(c) * 2 + 1] = kCornerUV[c][1];
    }
}

CBaseObject* CLEUserInterfaceBioRadarTracker::Object() {
  CBaseObject* object = Tracked.Get();
  if (!object && !Dead) Forget();
  return object;
}

// Writes a square centred on p over the oldest quad. In a ring of 10, the write after index 9 goes
// back to index 0.
void CLEUserInterfaceBioRadarTracker::AddPoint(const float* p) {
  const float half = QuadSide / 2;
  sQuad& quad = Quads[size_t(WritePosition)];
  const float corners[4][2] = {{p[0] - half, p[1] - half},
                               {p[0] + half, p[1] - half},
                               {p[0] + half, p[1] + half},
                               {p[0] - half, p[1] + half}};
  std::copy(&corners[0][0], &corners[0][0] + 8, &quad.corners[0][0]);
  if (++WritePosition >= int(Quads.size())) WritePosition = 0;
}

void CLEUserInterfaceBioRadarTracker::UpdateAndDraw(const CGameTime& now) {
  CBaseObject* object = Object();
  if (!object || Quads.empty()) return;
  const int n = int(Quads.size());
  if (now >= NextSpawnTime) {
    float c[2];
    Radar->RadarPosition(*object, c);
    const double spawn = Radar->spawnTime;
    if (!(spawn > 0)) {
      // No interval: one point per drawing, or the catch-up below would never end.
      AddPoint(c);
      NextSpawnTime = now;
    } else {
      CGameTime step;
      step.Set(spawn);
      // An interval too short for the clock's unit would leave a step of zero, and the loop below
      // would write its points without the spawn time moving.
      if (step.Value <= 0) step.Value = 1;
      const double span = now.TimeDifference(LastTime);
      // Each point lies where the object was at its spawn time, between the last drawing's
      // place and this one's; after a long gap only the ring's length of points is written.
      int added = 0;
      while (NextSpawnTime < now && added < n) {
        // With the last place taken at 10.0 s and the present one at 10.5 s, a point due at 10.1 s
        // gets u = 0.2, a fifth of the way along.
        float u = span > 0 ? float(NextSpawnTime.TimeDifference(LastTime) / span) : 1.0f;
        u = std::clamp(u, 0.0f, 1.0f);
        const float p[2] = {(1 - u) * LastPosition[0] + u * c[0],
                            (1 - u) * LastPosition[1] + u * c[1]};
        AddPoint(p);
        NextSpawnTime += step;
        ++added;
      }
      // Still behind after a full ring of points: the rest of the backlog is dropped and spawning
      // resumes one step from now.
      if (NextSpawnTime < now) NextSpawnTime = now + step;
    }
    // These move on only in a drawing that reaches a spawn time, so the next interpolation spans
    // everything since then.
    LastPosition[0] = c[0];
    LastPosition[1] = c[1];
    LastTime = now;
  }

  gRenderStatistics.AddTriangles(n * 2);
  GLVertexPointer2(Quads.data(), 0);
  GLTexCoordPointer2(TexCoords.data(), 0);
  // The ramp from entry (n - write position): the quad written last takes the brightest grey.
  GLColorPointerRGBA(Radar->RampEntry(n - WritePosition), 0);
  GLDrawArrays(GL_QUADS, 0, n * 4);
}

// ---------------------------------------------------------------------------------------------
// The radar

CLEUserInterfaceBioRadar::CLEUserInterfaceBioRadar() {
  SetTag("CLEUserInterfaceBioRadar");
  BuildRamp(TrackerLength);
  UpdateSize();
}

CLEUserInterfaceBioRadar::~CLEUserInterfaceBioRadar() {
  Clear();
  // A null name resolves to slot -1, so this gives up the held texture and loads none.
  SetObjectTexture(nullptr);
}

CGameTime CLEUserInterfaceBioRadar::FrameTime() {
  const CGameTime* time = CLEUserInterfaceScreen::Host.GameTime;
  return time ? *time : gGlobalTimer.GetTime();
}

// A region without width or height is refused because RadarPosition divides by both. Swapped
// extents are accepted and mirror the map.
void CLEUserInterfaceBioRadar::SetMapExtents(const CVector2& minimum, const CVector2& maximum) {
  if (maximum.x == minimum.x || maximum.y == minimum.y) {
    CConsole::print(1, "SetMapExtents: the region (%g, %g) - (%g, %g) has no width or height",
                    double(minimum.x), double(minimum.y), double(maximum.x), double(maximum.y));
    return;
  }
  MapExtents[0] = minimum;
  MapExtents[1] = maximum;
}

void CLEUserInterfaceBioRadar::SetMapSize(const CVector2& size) {
  MapSize = size;
  UpdateSize();
}

void CLEUserInterfaceBioRadar::SetScale(float scale) {
  Scale = scale;
  UpdateSize();
}

void CLEUserInterfaceBioRadar::SetTrackerLength(int n) {
  if (n <= 0) return;
  if (n > kMaxTrackerLength) {
    CConsole::print(1, "SetTrackerLength: %d points is above the limit of %d", n,
                    int(kMaxTrackerLength));
    return;
  }
  TrackerLength = n;
  BuildRamp(n);
}

// An entry is 16 bytes: four corners of RGBA, with alpha left at 255. For n = 4 the greys are 63,
// 127, 191, 255, then the same again. The repeat lets a ring start its colours anywhere: with
// write position 1 the ramp is read from entry 3, so quad 0, the newest, gets 255 and quad 1, the
// oldest, gets 63.
void CLEUserInterfaceBioRadar::BuildRamp(int n) {
  ColorRamp.assign(size_t(n) * 2 * 16, 255);
  for (int i = 0; i < n; ++i) {
    const uint8_t grey = uint8_t((255 * (i + 1)) / n);
    for (int entry : {i, n + i})
      for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c) ColorRamp[size_t(entry) * 16 + size_t(v) * 4 + size_t(c)] = grey;
  }
}

void CLEUserInterfaceBioRadar::SetObjectTexture(const char* name) {
  const int slot = name && gTextureManager ? gTextureManager->Register(name, TEXTURE_UI) : -1;
  if (slot == ObjectTexture) return;
  if (CTextureSlot* old = SlotOf(ObjectTexture)) {
    old->Release();
    old->FreeImage();
  }
  // Cleared before loading, so a failed load leaves the radar without a texture and Draw returns
  // early.
  ObjectTexture = -1;
  if (slot < 0 || !gTextureManager) return;
  const int loaded = gTextureManager->Load(slot, 0);
  if (CTextureSlot* texture = SlotOf(loaded)) {
    texture->Bind();
    ObjectTexture = loaded;
  }
}

// The same object added twice gets two trackers. The quad size is taken over now, so a later
// change of pixelSize does not reach this tracker.
void CLEUserInterfaceBioRadar::AddObject(CBaseObject* object) {
  if (!object) return;
  const CGameTime now = FrameTime();
  if (object->kind & OBJ_CHARACTER) {
    Trackers.push_back(
        std::make_unique<CLEUserInterfaceBioRadarCharacterTracker>(object, this, pixelSize, now));
  } else {
    Trackers.push_back(
        std::make_unique<CLEUserInterfaceBioRadarTracker>(object, this, pixelSize, now));
  }
}

// Trackers are not erased here; Draw takes them out of the list once they are dead.
void CLEUserInterfaceBioRadar::InvalidateObject(CBaseObject* object) {
  for (auto& tracker : Trackers)
    if (tracker->Tracks(object)) tracker->Forget();
}

void CLEUserInterfaceBioRadar::Clear() { Trackers.clear(); }

void CLEUserInterfaceBioRadar::RadarPosition(CBaseObject& object, float* out) const {
  // The map lies in the world's x and z, so the extents' y is compared with z. With extents 0 to
  // 200 and a map 100 wide, x = 50 lands at 25. Nothing is clamped: objects outside the region
  // fall outside the map.
  const Vector at = object.GetRenderMatrix()[3];
  out[0] = (at.x - MapExtents[0].x) * MapSize.x / (MapExtents[1].x - MapExtents[0].x);
  out[1] = (at.z - MapExtents[0].y) * MapSize.y / (MapExtents[1].y - MapExtents[0].y);
}

void CLEUserInterfaceBioRadar::Draw() {
  CTextureSlot* texture = SlotOf(ObjectTexture);
  // Without a texture the trackers are not advanced either; they catch up at the next drawing, by
  // one ring of points at most.
  if (!GLHasMultitexture() || !texture) return;
  // The screen resumes its arrays after its drawing; a radar drawn on none resumes them itself.
  if (Screen) {
    Screen->SuspendVertexArrays();
  } else {
    VarSuspend();
  }
  GLSetBlendMode(1);
  GLActiveTexture(GL_TEXTURE0);
  if (texture->GetGLName()) {
    GLBindTexture(texture->GetGLName());
  } else {
    texture->Bind();
    texture->Release();
  }
  GLEnable(GL_TEXTURE_2D);
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GLEnableClientState(GL_COLOR_ARRAY);
  // The pushed matrix confines Scale to the trackers' quads.
  GLPushMatrix();
  GLScaleUniform(Scale);
  const CGameTime now = FrameTime();
  for (size_t i = 0; i < Trackers.size();) {
    CLEUserInterfaceBioRadarTracker& tracker = *Trackers[i];
    if (!tracker.Dead) tracker.UpdateAndDraw(now);
    // Tested again because UpdateAndDraw may find the object gone. After an erase the next tracker
    // has moved into place i, so the index stays.
    if (tracker.Dead) {
      Trackers.erase(Trackers.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
  }
  GLPopMatrix();
  GLDisableClientState(GL_COLOR_ARRAY);
  GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLSetBlendMode(0);
  GLSetTextureEnv(0);
  GLDisable(GL_TEXTURE_2D);
  if (!Screen) VarResume();
}
