// Cameras: the viewer of one viewport, its size and the frame bracket it drives.
//
// The base with its fields and schema, the perspective kind, the editor kinds (OrthoCamera.h,
// AlignedCamera.h, SchematicCamera.h) and the game cameras (GameCamera.h). Matrices follow the
// GL's column-vector convention: R = Ry(yaw) Rx(pitch) turns a view-space vector into the world.
#pragma once

#include <cstdint>
#include <string>

#include "properties/Item.h"
#include "world/math/MathTypes.h"

// A camera is an item: scene files carry its variables as a block of field lines.
class CBoundingBox;
class CTextReader;

class CCamera : public CItem {
  ITEM_CLASS(CCamera)

  CCamera(int width, int height);
  ~CCamera() override;
  // A camera of the type a scene file names: 1 orthogonal, 2 aligned, 3 schematic, 4
  // perspective, 5 game camera; none for any other type.
  static CCamera* Create(int type);

  // Loads the camera's projection and view into the GL; the base has neither.
  virtual void ApplyProjection() {}
  virtual void ApplyView() {}

  // Clears the frame with the colour of the render mode, sets the fog and makes this camera's
  // view the current one; ends it with the axis indicator and shows it.
  virtual void BeginFrame();
  virtual void EndFrame();

  virtual Vector GetPosition() const {
    return Vector(camPosition[0], camPosition[1], camPosition[2], 1.0f);
  }
  float* GetPositionRef() { return camPosition; }
  // A camera of the same kind and size with this one's place, turn, kind, mode and zoom.
  virtual CCamera* Clone() const { return nullptr; }
  // The editor's view operations; the base has none of them but Rotate and FitToBox.
  virtual void Pan(int dx, int dy) {}
  virtual void Zoom(float amount) {}
  virtual void Dolly(float amount) {}
  virtual void FitToBox(const CBoundingBox& box);
  // The first argument turns the pitch, the second the yaw; a drag across the viewport's smaller
  // side turns by 180 degrees. The pitch stays in -90..90 unless cameraKind is 9.
  virtual void Rotate(int dx, int dy);
  // World motion of a mouse drag since the last call, snapped to a grid; a call at (0, 0) starts
  // the drag. Each of the three remembers its own point, shared by all cameras.
  virtual Vector DragDelta(int x, int y);
  virtual Vector DragDeltaGrid(int x, int y);
  virtual Vector DragDeltaSectorGrid(int x, int y);
  // The field lines of the schemas, then "end-variables"; reading stops at that word.
  virtual void WriteVariables(std::string& text) const;
  virtual void ReadVariables(CTextReader& reader);
  // A pixel offset in view space: divided by the viewport's smaller side, y up.
  virtual Vector ScreenToViewVector(int dx, int dy) const;

  // R = Ry(yaw) Rx(pitch).
  Matrix ViewRotation() const;

  // Stores the size; with both non-zero also the aspect, the GL viewport, view and projection.
  void SetViewportSize(int width, int height);

  int32_t cameraType = 0;  // 1 ortho .. 4 perspective, 5 game, 6 third-person game
  int32_t cameraKind = -1;
  float camPosition[4] = {4000.0f, 0.0f, 4000.0f, 1.0f};
  float camRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // degrees: pitch, yaw, roll; w stays 1
  float camZoom = 100.0f;
  int32_t width = 0;
  int32_t height = 0;
  float aspect = 1.0f;
  int32_t renderMode = 4;
  int32_t drawMode = 35;

  // The camera quake that the quake effect starts and the frame step plays out: while the flag
  // is set, the offsets shift the view.
  bool quakeActive = false;
  float quakeOffsetX = 0.0f;
  float quakeOffsetY = 0.0f;
  bool frameFlag = false;  // cleared at the start of every drawn frame
  // The view and projection that world points are projected onto the screen with (row vectors:
  // a point times the view, then times the projection); the identity until the camera code
  // sets them.
  Matrix viewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix projectionMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint8_t gridFlag = 1;
  uint8_t useOwnClearColor = 0;
  float clearColor[4] = {0, 0, 0, 1};
  // The current scene's background colour (red, green, blue, alpha), or null without a scene:
  // the game views clear to it. The world, above the renderer, installs it as it starts; none
  // means no scene.
  static inline const float* (*SceneBackground)() = nullptr;
  // The way the camera looks, in world space: the view's forward axis (minus its third column).
  Vector GetDirection() const {
    return Vector(-viewMatrix.m[2], -viewMatrix.m[6], -viewMatrix.m[10], 0);
  }

 protected:
  // The viewport of the stored size, for a frame that begins on a context made after the
  // size was set (the main camera gets its size before the window's context exists).
  void ApplyViewport() const;
  // The viewport's smaller side in pixels (1 for an empty viewport).
  float SmallerSide() const;
  Vector DragDeltaSnapped(int x, int y, Vector& remembered, const Vector* grid);
  // Pan and Zoom of the kinds that have them: a drag moves the view by twice the view vector;
  // the zoom changes by 5 % a step and stays at least 0.01.
  void PanView(int dx, int dy);
  void ZoomView(float amount);
  // Copies what a clone takes over.
  void CopyCloneState(CCamera& clone) const;
};


class PerspectiveCamera : public CCamera {
  ITEM_CLASS(PerspectiveCamera)

  PerspectiveCamera(int width, int height);

  Vector GetPosition() const override { return eyePosition; }
  CCamera* Clone() const override;
  void ApplyProjection() override;
  // Orbits the target camPosition at d = camZoom / tan(camFOV / 2).
  void ApplyView() override;
  void Pan(int dx, int dy) override;
  void Zoom(float amount) override;
  void Dolly(float amount) override;
  Vector ScreenToViewVector(int dx, int dy) const override;
  virtual void UpdateEyePosition();
  float OrbitDistance() const;

  float camFOV;  // vertical field of view in radians
  Vector eyePosition{4000.0f, 0.0f, 4000.0f, 1.0f};  // meaningful after the first ApplyView
};

// The rotations glRotatef builds, by degrees, and the translation; column-major.
Matrix RotationX(float degrees);
Matrix RotationY(float degrees);
Matrix RotationZ(float degrees);
Matrix Translation(float x, float y, float z);

void DescribeCamera(CSchemaBuilder<CCamera>& fields);
void DescribePerspectiveCamera(CSchemaBuilder<PerspectiveCamera>& fields);

// The main game camera; null until start-up makes it.
extern CCamera* gMainCamera;
// The view matrix of the camera that began the current frame; the light code loads it before
// placing GL lights. Null before the first frame.
extern const Matrix* gCurrentViewMatrix;

// Making the main camera takes the game kinds, so they come with the base.
#include "render/GameCamera.h"
