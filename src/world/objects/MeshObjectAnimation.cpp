// The mesh object's two animation channels: starting an animation, advancing the channels each
// frame with their end-of-animation event and script call, and posing the model from them.
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/Random.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "render/RenderShader.h"
#include "sound/SoundKeyBlock.h"
#include "sound/SoundStub.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/SoundKeyEvents.h"

namespace {

// The draw filter's bit that switches the animations off (the statistics line's "Anims").
constexpr int32_t kDisableAnimations = 0x10;

// Rounds to the nearest tick instead of cutting off, so seconds that came from a tick count and
// passed through floating point do not slip down by one.
CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(std::llround(seconds * CGlobalTimer::GetFrequency())));
}

// A definition holds one animation set per channel and either may be missing, so callers check the
// result for null.
CAnimationSet* ChannelSet(CAnimationDefinition& d, int channel) {
  return channel == 0 ? d.GetAnimationRef() : d.GetLegsAnimationRef();
}

int ChannelSlotIndex(const CAnimationDefinition& d, int channel) {
  return channel == 0 ? d.GetSlotIndex() : d.GetLegsSlotIndex();
}

void ChannelRange(const CAnimationDefinition& d, int channel, float& start, float& end) {
  if (channel == 0) {
    d.GetRange(start, end);
  } else {
    d.GetLegsRange(start, end);
  }
}

// The frame corners and the origin follow each animation's own pose alone (they take no blend):
// a new animation starts them from rest, not from where the last one left them.
void ResetFrameNodes(const CMeshModel& model, sAnimPose& pose) {
  for (int named : {NODE_FRAME_CORNER_1, NODE_FRAME_CORNER_2, NODE_FRAME_CORNER_3,
                    NODE_FRAME_CORNER_4, NODE_ORIGIN}) {
    // A model without one of these nodes yields no entry and is skipped.
    if (sAnimPoseEntry* entry = pose.GetEntry(model.namedNodes[named])) *entry = sAnimPoseEntry();
  }
}

// The events and scripts of the sound keys a channel passed since its last update; false when the
// object went away meanwhile. A paused channel stands still, and a second channel that plays the
// first one's animation fires nothing of its own.
bool FireSoundKeys(CMeshObject& o, int c, const CGameTime& previous, const CGameTime& now) {
  const sAnimChannel& ch = o.channels[c];
  if (ch.paused || (c == 1 && ch.slot == o.channels[0].slot)) return true;
  const CMeshTemplate* mesh = o.GetMeshTemplate();
  if (!mesh || ch.slot < 0 || ch.slot >= CMeshTemplate::kAnimationSlots) return true;
  const CSoundKeyBlockList* keys = mesh->soundBlocks[ch.slot].get();
  if (!keys) return true;
  int64_t from = 0, to = 0;
  // The span is worked out from the channel's start and its randomised play time, so keys follow
  // the speed this particular play runs at.
  SoundKeySpan(previous.Value, now.Value, ch.start.Value, Ticks(ch.playTime).Value, ch.looped != 0,
               from, to);
  // An empty span fires nothing. Only a looped channel may pass on a span whose end lies before
  // its beginning, as when the loop wraps round.
  if (from == to || (!ch.looped && to < from)) return true;
  return FireKeys(*keys, &o, from, to);
}

}  // namespace

CAnimationDefinition* MeshDefinition(const CMeshObject& o, int slot) {
  const CMeshTemplate* mesh = o.GetMeshTemplate();
  if (!mesh || slot < 0 || slot >= CMeshTemplate::kAnimationSlots) return nullptr;
  return mesh->animationSlots[slot].get();
}

// The play time is cut to whole seconds: 2.7 gives 2, and 0.8 gives 0, the same answer as when
// nothing started. PlayAnimation returns the fraction too.
int CMeshObject::ActivateAnimation(const char* name, int flags, const char* scriptCall,
                                   const CGameTime& start) {
  if (!name) return 0;
  CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh) return 0;
  const int slot = mesh->FindAnimationSlot(name);
  return int(PlayAnimation(slot, start, flags, gEventNone, 3, scriptCall));
}

// Handlers and scripts may delete this object, so its registry stamp is taken first and checked
// after the event. A stamp of 0 (no manager, or none given) counts as alive. After a false answer
// the caller must not touch a member.
bool CMeshObject::RaiseEndOfAnimation(const sEValue& source, const sEValue& object) {
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
  const auto alive = [&] { return !stamp || manager->Registry.IsAlive(this, stamp); };
  if (eventCode != gEventNone) {
    const eventtype event{eventCode, 0};
    eventCode = gEventNone;  // raised once, even when the handler starts another animation
    OnNotify(event, source, object);
    if (!alive()) return false;
  }
  if (!pendingScriptCall.empty()) {
    std::string call;
    // The call is moved out before it runs, so a script that starts another animation can record a
    // new pending call without this one running twice or wiping it.
    call.swap(pendingScriptCall);
    if (!CallScript(call.c_str())) return false;
  }
  return true;
}

float CMeshObject::PlayAnimation(int slot, const CGameTime& startTime, int flags, int32_t event,
                                 int bodyParts, const char* scriptCall) {
  if (slot < 0) return 0;
  poseFlags = 0;
  if (eventCode != gEventNone)
    CConsole::print(4, "activate animation: found ev %s", gEventNames.GetName(eventCode));
  // The animation being replaced gets its end event and script call first, before the new ones
  // overwrite them. This happens even when the new slot turns out to have no definition.
  if (!RaiseEndOfAnimation(sEValue::FromNumber(0), sEValue::FromNumber(0))) return 0;
  CAnimationDefinition* definition = MeshDefinition(*this, slot);
  if (!definition) return 0;
  if (gGameDebugFeel && gGameDebugFeel->Report_started_animations)
    CConsole::print("%s: anim %s @ %d (%.2f)", Name, definition->name.c_str(), bodyParts,
                    Seconds(startTime));
  animatedBox.Reset();
  CMeshModel* model = GetCurrentMesh();
  const bool bodyPartsModel = model && model->GetBodyPartMask() != 0;
  float answer = 0;
  for (int c = 0; c < kChannels; ++c) {
    // Bit 0 selects channel 0 and bit 1 channel 1, so 3 starts both. A channel the definition has
    // no set for keeps what it was playing.
    if (!(bodyParts & (1 << c))) continue;
    if (shadowMesh.bound) shadowMesh.FindAnimation(c, slot);
    CAnimationSet* set = ChannelSet(*definition, c);
    if (!set) continue;
    sAnimChannel& ch = channels[c];
    if (definition->bounds.IsValid()) animatedBox.Expand(definition->bounds);
    answer = definition->time;
    // Keeps the pose as it stands now as the one to blend from. On a model split into body parts
    // only this channel's part is taken, so a blend still running on the other part is
    // undisturbed.
    if (currentPose.valid) {
      if (bodyPartsModel) {
        blendPose.CopyPart(currentPose, c);
      } else {
        blendPose.entries = currentPose.entries;
        blendPose.count = currentPose.count;
        blendPose.valid = 1;
      }
    }
    const int32_t heldBefore = ch.slot;
    ch.slot = slot;
    ch.definitionSlot = ChannelSlotIndex(*definition, c);
    ch.looped = (flags & PLAY_LOOPED) ? 1 : 0;
    ch.blendIn = (flags & PLAY_NO_BLEND) ? 0 : 1;
    // Each start plays forwards again, so ReverseAnimation has to be called after PlayAnimation to
    // have an effect.
    reverseAnimation = 0;
    ch.playTime = definition->time;
    // Scales the time around 1. With a randomizer of 0.2, a draw of 0.75 gives (1.5 - 1) * 0.2 + 1
    // = 1.1, so a 2 second play lasts 2.2. Each channel draws its own factor, and the returned
    // time is the unscaled one.
    if (definition->randomizer != 0)
      ch.playTime *= (2 * RandomFloat(RANDOM_MESH_ANIMATION) - 1) * definition->randomizer + 1;
    ch.start = ch.origin = startTime;
    if (ch.looped) {
      // Going back to the slot played just before continues its phase from where it counted.
      if (slot == ch.previousSlot && !(flags & PLAY_NO_EVENTS)) ch.origin = Ticks(ch.previousOrigin);
      ch.previousSlot = heldBefore;
      ch.previousOrigin = float(Seconds(ch.origin));
    } else {
      ch.previousSlot = -1;
    }
    // When one channel starts alone, the new definition's set for the other channel may be the
    // very set that channel is already playing. The new channel then takes over its origin, so
    // that both body parts run in step, as if started together.
    if (!(flags & PLAY_NO_EVENTS) && bodyParts != 3 && channels[0].slot >= 0 &&
        channels[1].slot >= 0) {
      CAnimationDefinition* d0 = MeshDefinition(*this, channels[0].slot);
      CAnimationDefinition* d1 = MeshDefinition(*this, channels[1].slot);
      if (d0 && d1) {
        if (c == 1 && d0->GetAnimationRef() == d1->GetAnimationRef())
          channels[1].origin = channels[0].origin;
        if (c == 0 && d0->GetLegsAnimationRef() == d1->GetLegsAnimationRef())
          channels[0].origin = channels[1].origin;
      }
    }
    // There is one event and one script call per object, not per channel. They are recorded only
    // once a channel really starts, so a definition without a fitting set leaves none behind.
    eventCode = event;
    pendingScriptCall = scriptCall ? scriptCall : "";
    if (gObjectManager) gObjectManager->AddObjectToAnimatedList(this);
    // An origin later than the start would make the phase negative, so it is pulled back to the
    // start.
    if (ch.start < ch.origin) ch.origin = ch.start;
    ch.startPosition = 0;
    // Converts the time since the origin into animation seconds: a set 4 long played in 2 seconds
    // and started 0.5 after its origin gives 4 / 2 * 0.5 = 1. A play time of 0 leaves the position
    // at 0 and avoids the division.
    if (ch.playTime > 0)
      ch.startPosition =
          std::max(0.0f, float(set->length / ch.playTime * ch.start.TimeDifference(ch.origin)));
    ch.time = 0;
    ch.lastUpdate = ch.start;
  }
  if (model) ResetFrameNodes(*model, currentPose);
  if (flags & PLAY_ANIMATE_NOW) {
    CObjectManager* manager = gObjectManager;
    const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
    // Even without events, Animate may run the character collisions, whose outcome can delete the
    // object. Hence the stamp check after it; the answer is a local and can still be returned.
    Animate(gGlobalTimer.GetTime().Value, 0, PLAY_NO_EVENTS);
    if (stamp && !manager->Registry.IsAlive(this, stamp)) return answer;
  }
  if (IsPlatform()) ReplacePlatform();
  TellSoundStubChannels();
  UpdateTileBox();
  return answer;
}

void CMeshObject::TellSoundStubChannels() {
  if (!soundStub) {
    // The stub is made on first need: an object that never played a wave of its own still
    // needs one as soon as an animation with sound keys plays, or its footsteps are never heard.
    const CMeshTemplate* mesh = GetMeshTemplate();
    bool keys = false;
    for (int c = 0; c < kChannels && mesh && !keys; ++c) {
      const int slot = channels[c].slot;
      const CSoundKeyBlockList* list =
          slot >= 0 && slot < CMeshTemplate::kAnimationSlots ? mesh->soundBlocks[slot].get()
                                                             : nullptr;
      for (int b = 0; list && b < list->BlockCount() && !keys; ++b)
        keys = !list->blocks[size_t(b)]->keys.empty();
    }
    if (!keys) return;
    // Called for its effect: it makes the soundStub that the loop below dereferences.
    GetSoundStub();
  }
  for (int c = 0; c < kChannels; ++c)
    soundStub->UpdateAnimationChannels(c, channels[c].slot, Ticks(channels[c].playTime).Value,
                                       channels[c].start.Value, channels[c].looped);
}

// The target takes over the whole state of the source, its origin included, so the phase runs on
// without a jump. Only the start is new, which restarts the blend. The event and script call are
// left alone, and the time returned is the randomised one.
float CMeshObject::CopyChannel(int from, int to, const CGameTime& startTime) {
  if (from < 0 || from >= kChannels || to < 0 || to >= kChannels) return 0;
  CAnimationDefinition* definition = MeshDefinition(*this, channels[from].slot);
  if (!definition) return 0;
  // The copy is allowed only when the playing definition names a slot for the target channel as
  // well.
  const int index = ChannelSlotIndex(*definition, to);
  if (index == -1) return 0;
  sAnimChannel& target = channels[to];
  if (target.slot >= 0 && currentPose.valid) blendPose.CopyPart(currentPose, to);
  // Read before the struct copy below overwrites it.
  const int32_t heldBefore = target.slot;
  target = channels[from];
  if (target.looped) target.previousSlot = heldBefore;
  target.start = startTime;
  target.definitionSlot = index;
  return target.playTime;
}

// Only sets the flag; Animate does the holding. PlayAnimation does not clear it, so an animation
// started on a paused channel stands still until the pause is lifted.
void CMeshObject::PauseAnimation(bool pause) {
  for (sAnimChannel& c : channels) c.paused = pause ? 1 : 0;
}

float CMeshObject::GetAnimationTime(const char* name) {
  CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh || !name) return 0;
  CAnimationDefinition* definition = MeshDefinition(*this, mesh->FindAnimationSlot(name));
  return definition ? definition->time : 0;
}

CAnimationSet* CMeshObject::GetCurrentAnimationSet() const {
  CMeshTemplate* mesh = GetMeshTemplate();
  return mesh ? mesh->GetAnimationSet(channels[0].slot) : nullptr;
}

CAnimationDefinition* CMeshObject::GetCurrentDefinition() const {
  if (CAnimationDefinition* d = MeshDefinition(*this, channels[0].slot)) return d;
  return MeshDefinition(*this, channels[1].slot);
}

void CMeshObject::ResetAnimations() {
  const CGameTime now = gGlobalTimer.GetTime();
  for (sAnimChannel& c : channels) {
    c = sAnimChannel();
    c.start = c.lastUpdate = c.origin = now;
  }
  // Without this, ComputePose would return early if the object had already been posed for drawing
  // this frame.
  poseFlags = 0;
  ComputePose(true);
}

// Moves both channels to the given time, fires what they passed, then tests characters and updates
// platform and sound. Clearing poseFlags lets ComputePose pose again. Bit 2 of the flags marks the
// repeated call after a collision and skips the collision test.
void CMeshObject::Animate(int64_t nowTicks, float step, int flags) {
  const CGameTime now(nowTicks);
  frameStep = step;
  poseFlags = 0;
  bool timeChanged = false;
  for (int c = 0; c < kChannels; ++c) {
    sAnimChannel& ch = channels[c];
    const float before = ch.time;
    if (ch.slot < 0) {
      repeatedWarnings.Warn(c, 2, "(%s) Undefined animation played in slot %d", Name, c);
      continue;
    }
    repeatedWarnings.Stop(c);
    CAnimationDefinition* definition = MeshDefinition(*this, ch.slot);
    if (!definition) continue;
    if (ch.paused) {
      // Moving both times along with the clock keeps their distance from now constant. With an
      // origin of 10 at time 12, a step of 0.5 gives 10.5 at 12.5: still 2 seconds in.
      ch.origin += Ticks(step);
      ch.start += Ticks(step);
    }
    CAnimationSet* set = ChannelSet(*definition, c);
    const float length = set ? set->length : 0;
    float rangeStart = 0, rangeEnd = 1;
    ChannelRange(*definition, c, rangeStart, rangeEnd);
    if (reverseAnimation) std::swap(rangeStart, rangeEnd);
    // Counts plays since the origin; its fraction is the place within the range. For a range of
    // 0.2 to 0.8, t = 2.25 gives 0.2 + 0.25 * 0.6 = 0.35, which is 1.4 seconds of a set 4 long. A
    // play time of 0 holds the range's start and never ends.
    const double t = ch.playTime > 0 ? now.TimeDifference(ch.origin) / ch.playTime : 0;
    const float position = float(rangeStart + (t - std::floor(t)) * (rangeEnd - rangeStart));
    shadowMesh.channels[c].phase = position;
    ch.time = std::max(0.0f, position * length);
    // Saved before it is overwritten: the sound keys between the last update and now are the ones
    // to fire.
    const CGameTime previous = ch.lastUpdate;
    ch.lastUpdate = now;
    if (!(flags & PLAY_NO_EVENTS) && !FireSoundKeys(*this, c, previous, now)) return;
    // At t = 1 the fraction wraps to 0 and would show the first frame again, so a finished play is
    // held at its range end. This branch runs every frame from then on, but the event and call
    // were cleared when raised. With two channels, whichever finishes first raises them.
    if (!ch.looped && t >= 1) {
      ch.time = rangeEnd * length;
      if (!(flags & PLAY_NO_EVENTS)) {
        sEValue object = sEValue::FromObject(this, nullptr);
        if (!RaiseEndOfAnimation(object, sEValue::FromNumber(float(Seconds(ch.start))))) return;
      }
    }
    if (ch.time != before) timeChanged = true;
  }
  const CMeshTemplate* mesh = GetMeshTemplate();
  if (mesh && mesh->Has_dynamic_collisions && !(kind & OBJ_CHARACTER) && !(flags & 2)) {
    CObjectManager* manager = gObjectManager;
    const uint64_t stamp = manager ? manager->Registry.GetStamp(this) : 0;
    const bool stopped = TestCharacterCollisions(step);
    if (stamp && !manager->Registry.IsAlive(this, stamp)) return;
    if (stopped) {
      // The channels are worked out once more after the stop. Bit 2 keeps this call from testing
      // again, so the recursion is one level deep.
      Animate(nowTicks, step, flags | 2);
      return;
    }
  }
  if (timeChanged && IsPlatform()) ReplacePlatform();
  TellSoundStubChannels();
}

// A damped spring in x and z pulls the bend back to zero while a moving followed object pushes it.
// A plant that is at rest and follows nothing returns at once.
void CMeshObject::UpdatePlantSway(float step) {
  CMeshModel* model = GetCurrentMesh();
  if (!followedObject && !plantSwinging) {
    plantHasLast = 0;
    return;
  }
  const CMeshTemplate* mesh = GetMeshTemplate();
  const float elasticity = mesh ? mesh->Elasticity : 30.0f;
  const float push = mesh ? mesh->Push_strength : 300.0f;
  const float damping = mesh ? mesh->Dumping : 1.0f;
  float force[2] = {-elasticity * plantBend[0], -elasticity * plantBend[1]};
  if (followedObject) {
    const Matrix& m = followedObject->GetRenderMatrix();
    const CVector3 now(m.m[12], m.m[13], m.m[14]);
    // The first frame with a followed object only records its position, since there is no earlier
    // one to take a direction from.
    if (plantHasLast) {
      const float dx = plantLastFollowed.x - now.x, dz = plantLastFollowed.z - now.z;
      const float length = std::sqrt(dx * dx + dz * dz);
      // Only the direction counts, not the speed: a move of 3 and 4 has length 5, so a push of 300
      // adds 180 and 240. An object standing still adds nothing, which also avoids dividing by
      // zero.
      if (length > 0) {
        force[0] += push * dx / length;
        force[1] += push * dz / length;
      }
    }
    plantLastFollowed = now;
    plantHasLast = 1;
  } else {
    plantHasLast = 0;
  }
  plantSwinging = 1;
  for (int i = 0; i < 2; ++i) {
    // Velocity is updated before the bend that uses it. From a bend of 10 at rest, elasticity 30,
    // damping 1 and a step of 0.01, the velocity becomes -3, then -2.97 after damping, and the
    // bend 9.9703.
    plantVelocity[i] += force[i] * step;
    plantVelocity[i] -= damping * plantVelocity[i] * step;
    plantBend[i] += plantVelocity[i] * step;
  }
  const float v2 = plantVelocity[0] * plantVelocity[0] + plantVelocity[1] * plantVelocity[1];
  const float b2 = plantBend[0] * plantBend[0] + plantBend[1] * plantBend[1];
  // Small remainders snap to zero; otherwise the decay would go on and the early return above
  // would not be reached. The zeros still go to the model below.
  if (v2 < 1 && b2 < 1) {
    plantVelocity[0] = plantVelocity[1] = plantBend[0] = plantBend[1] = 0;
    plantSwinging = 0;
  }
  if (model) model->SetPlantBoneParams(plantBend[0], plantBend[1]);
}

void CMeshObject::ApplyChannel(int c, int mask, bool withVertices, CMeshModel& model,
                               bool& applied) {
  const sAnimChannel& ch = channels[c];
  CAnimationDefinition* definition = MeshDefinition(*this, ch.slot);
  CAnimationSet* set = definition ? ChannelSet(*definition, c) : nullptr;
  if (!set) {
    // The model may still hold a set, so the parts this channel covers are cleared when it has
    // nothing to play.
    if (model.animationSet) model.ClearAnimatedParts(mask);
    return;
  }
  CBoundingBox box;
  GetMyBoundingBox(box);
  model.SetAnimation(ch.time, set, &currentPose, boneScales.empty() ? nullptr : boneScales.data(),
                     &box);
  applied = true;
  if (!withVertices) return;
  const int interpolation = gRenderingFeel ? gRenderingFeel->Animation_interpolation : 1;
  if (interpolation == 0) {
    model.ApplyAnimation(mask, nullptr, 0, 0);
  } else if (interpolation == 1) {
    const bool blend = ch.blendIn && blendPose.valid;
    // The blend is timed from the start, not the origin, so an animation that resumes an older
    // phase still fades in from its first moment.
    model.ApplyAnimation(mask, blend ? &blendPose : nullptr,
                         float(ch.lastUpdate.TimeDifference(ch.start)),
                         definition->GetInterpTime());
  }
}

bool CMeshObject::ComputePose(bool withVertices) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->IsOnAnimatedList(this)) return false;
  const uint8_t purpose = withVertices ? POSE_DRAWING : POSE_UPDATE;
  if (poseFlags & purpose) return true;
  // Must be read before the purpose is added to the flags. The first pose of a frame, whichever
  // purpose it serves, resets the mount matrices and copies the markers.
  const bool firstInFrame = poseFlags == 0;
  poseFlags |= purpose;
  CMeshModel* model = GetCurrentMesh();
  if (!model) return true;
  if (firstInFrame)
    for (Matrix* m : model->mountMatrices)
      if (m) *m = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  UpdatePlantSway(frameStep);
  bool applied = false;
  if (!(gRenderDrawFilter & kDisableAnimations)) {
    if (model->GetBodyPartMask() != 0) {
      ApplyChannel(0, 1, withVertices, *model, applied);
      ApplyChannel(1, 2, withVertices, *model, applied);
    } else {
      // One set poses a whole model: the channel started last wins.
      ApplyChannel(channels[1].start > channels[0].start ? 1 : 0, 3, withVertices, *model, applied);
    }
  }
  if (applied) {
    const Vector* scales = boneScales.empty() ? nullptr : boneScales.data();
    if (withVertices) {
      // The geometry set draws the main model's posed vertices; other meshes pose their own.
      const bool main = geometry.meshTemplate && model == geometry.meshTemplate->GetMainModel();
      // Given null, the model poses its own vertices.
      model->Animate(main ? GetPoseVertexData() : nullptr, &currentPose, scales);
      if (main && GetPoseVertexData()) poseVerticesUpdated = 1;
    } else {
      model->UpdateHierarchy(&currentPose, scales);
    }
    // From here on PlayAnimation and CopyChannel have a pose to blend from.
    if (channels[0].slot >= 0 || channels[1].slot >= 0) currentPose.valid = 1;
  }
  // Marker queries read the object's own copies, which stay as they are when the template's model
  // is posed again for another object.
  if (firstInFrame)
    for (int i = 0; i < kMarkers && i < kMountCount; ++i)
      if (markerMatrices[i] && model->mountMatrices[i]) *markerMatrices[i] = *model->mountMatrices[i];
  return true;
}
