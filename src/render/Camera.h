// Cameras: the viewer of one viewport, its size and the frame bracket it drives.
//
// Only the part of the camera family that start-up and the frame step need is here so far:
// the base with its fields and schema, the perspective kind, the editor kinds (OrthoCamera.h,
// AlignedCamera.h, SchematicCamera.h) and the game cameras (GameCamera.h). Views, projections
// and the editor operations are not built yet.
#pragma once

#include <cstdint>

#include "properties/Item.h"
#include "world/MathTypes.h"

// A camera is an item: scene files carry its variables as a block of field lines.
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

  // Clears the frame with the colour of the render mode; ends it by showing it.
  virtual void BeginFrame();
  virtual void EndFrame();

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
  Vector GetPosition() const { return Vector(camPosition[0], camPosition[1], camPosition[2]); }
  // The way the camera looks, in world space: the view's forward axis (minus its third column).
  Vector GetDirection() const {
    return Vector(-viewMatrix.m[2], -viewMatrix.m[6], -viewMatrix.m[10], 0);
  }

 protected:
  // The viewport of the stored size, for a frame that begins on a context made after the
  // size was set (the main camera gets its size before the window's context exists).
  void ApplyViewport() const;
};

class PerspectiveCamera : public CCamera {
  ITEM_CLASS(PerspectiveCamera)

  PerspectiveCamera(int width, int height);

  float camFOV;  // vertical field of view in radians
};

void DescribeCamera(CSchemaBuilder<CCamera>& fields);
void DescribePerspectiveCamera(CSchemaBuilder<PerspectiveCamera>& fields);

// The main game camera; null until start-up makes it.
extern CCamera* gMainCamera;

// Making the main camera takes the game kinds, so they come with the base.
#include "render/GameCamera.h"
