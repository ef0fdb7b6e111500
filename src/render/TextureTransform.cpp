/*
 * Multiplies time-driven texture transforms into GL's current matrix. Apply evaluates its value
 * functions, issues its own matrix call and then runs the next link, so with GL's
 * post-multiplication the last link acts on a coordinate first. Apply restores nothing; a caller
 * that needs the old matrix puts the push and pop around the whole chain.
 */
#include "render/TextureTransform.h"

#include <cmath>

#include "render/GLProjection.h"
#include "render/GLTable.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

void ApplyNext(CTextureTransform* next, float time) {
  if (next) next->Apply(time);
}

}  // namespace

// Both functions are deleted here, so one object must not serve as U and V at once or be shared
// between transforms.
CTextureTranslation::~CTextureTranslation() {
  delete U;
  delete V;
}

void CTextureTranslation::Apply(float time) {
  gGL.Translatef(std::fmod(U->GetValue(time), 1.0f), std::fmod(V->GetValue(time), 1.0f), 0);
  ApplyNext(next, time);
}

CTextureScale::~CTextureScale() {
  delete U;
  delete V;
}

void CTextureScale::Apply(float time) {
  gGL.Scalef(U->GetValue(time), V->GetValue(time), 1);
  ApplyNext(next, time);
}

CTextureRotation::~CTextureRotation() { delete Angle; }

void CTextureRotation::GetMatrix(float time, float out[16]) {
  const float a = Angle->GetValue(time) * kDegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  // The last column keeps the centre fixed: at 90 degrees it is (0, 1), and (0.5, 0.5) maps to
  // itself.
  const float matrix[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0,
                            (1 - c - s) / 2, (1 + s - c) / 2, 0, 1};
  for (int i = 0; i < 16; ++i) out[i] = matrix[i];
}

void CTextureRotation::Apply(float time) {
  float matrix[16];
  GetMatrix(time, matrix);
  gGL.MultMatrixf(matrix);
  ApplyNext(next, time);
}

int CTextureFlipbook::GetFrame(float time) const {
  if (Frames < 1) return 0;
  // In doubles and wrapped before it becomes an int: hours of play or a huge rate keep a frame
  // inside the sheet instead of overflowing.
  const double played = std::trunc(double(time) * double(FramesPerSecond));
  if (!std::isfinite(played)) return 0;
  int frame = int(std::fmod(played, double(Frames)));
  if (frame < 0) frame += Frames;
  return frame;
}

void CTextureFlipbook::Apply(float time) {
  const int frame = Columns < 1 ? 0 : GetFrame(time);
  const int column = Columns < 1 ? 0 : frame % Columns;
  const int row = Columns < 1 ? 0 : frame / Columns;
  // In 64 bits: the row count comes from the same template data.
  const int64_t fromBottom = int64_t(Rows) - row - 1;
  gGL.Translatef(float(column) * FrameWidth, float(fromBottom) * FrameHeight, 0);
  gGL.Scalef(FrameWidth, FrameHeight, 1);
  ApplyNext(next, time);
}

void PushMatrixTracked() { GLPushMatrix(); }
void PopMatrixTracked() { GLPopMatrix(); }
