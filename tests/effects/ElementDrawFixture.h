// Draws effect elements on their own, without a world: a game clock the test moves, an effect
// record of their own, and the frame's geometry pools in an offscreen window, so that what an
// element queues can be read back as records or drawn into pixels.
#pragma once

#include <gtest/gtest.h>

#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/FakeCounter.h"
#include "support/GLWindowFixture.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/TimedEventManager.h"

namespace test_support {

class ElementDrawFixture : public GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4000, 40);
    testing::internal::GetCapturedStderr();
    SetClock(0);
  }
  void TearDown() override {
    while (!Effect.Elements.empty()) Effect.Elements.front()->Remove(&Effect);
    DiscardQueue();
    gNRAEffects.Free();
    gTimedEventManager.SetFrameTime(CGameTime(0));
    GLWindowFixture::TearDown();
  }

  // The game clock of the elements' drawing and of their updates.
  void SetClock(double seconds) {
    Clock = seconds;
    gTimedEventManager.SetFrameTime(Seconds(seconds));
  }
  // Empties the queue without drawing and starts a new frame of the pools.
  void DiscardQueue() {
    const int32_t filter = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = filter;
    gNRAEffects.ResetFrame();
  }
  // Draws the queue into a black window under an identity camera.
  void DrawQueue() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gRenderQueue.Flush(0);
    gNRAEffects.ResetFrame();
  }
  void ClearWindow() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  FakeCounter Counter;
  double Clock = 0;
  CCombatEffect Effect;
};

}  // namespace test_support
