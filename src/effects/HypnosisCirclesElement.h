// "hypnosis-circles": a train of flat textured spirals travelling from the effect's source
// towards its target point, each spiral turning, growing with distance and swaying slightly off
// the axis.
#pragma once

#include "world/manager/EffectElement.h"

class CHypnosisCirclesElement : public CEffectElement {
 public:
  // Strip steps one drawing may take over the whole train: a spiral whose radius grows by next
  // to nothing a step would otherwise never end.
  static constexpr int kMaxSteps = 1 << 16;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void Remove(CCombatEffect* effect) override;
  // Draws in pass 2.
  void DrawPass(int pass) override;

  // The frame from the source towards the target point: side, second axis, direction, source.
  static Matrix TrainFrame(const CVector3& source, const CVector3& target);
  // What a drawing at the present travel draws: the spirals and their strip steps in all
  // (nothing is drawn through the GL without `draw`).
  void DrawTrain(bool draw, int& spirals, int& steps) const;

  float colour[4] = {1, 1, 1, 0.2f};
  float travel = 0;
  Matrix frame{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float trajAmp = 1500;
  float spirDist = 50;
  float spirRads = 5;
  float spirMoveSpeed = 400;
  int numOfSpir = 4;
  float spirScaleDist = 500;
  float spirRotSpeed = 2;
  float spirScale = 2;
  int spirStep = 16;
  float fatness = 1;
  float umapscale = 4;
  int texture = -1;
};
