// What a model reads of the template that owns it. The template's settings may change after the
// model is loaded (the editor sets the scale, a property file swaps the environment map), so the
// model asks at each use instead of keeping a copy. The mesh template implements it; a model
// without an owner stands at scale 1 on its own origin.
#pragma once

#include <string>

#include "world/math/MathTypes.h"

class CMeshModel;

class CModelOwner {
 public:
  virtual ~CModelOwner() = default;

  // The template's file name and internal name, for the warnings about its models.
  virtual std::string GetOwnerFileName() const = 0;
  virtual const char* GetOwnerInternalName() const = 0;
  // The scale and pivot that place every model of the template.
  virtual float GetModelScale() const = 0;
  virtual Vector GetModelPivot() const = 0;
  // The GL name of the texture the environment-map pass reflects; 0 for none.
  virtual unsigned GetEnvironmentTexture() const = 0;
  // The model whose materials choose the passes of all the template's models.
  virtual CMeshModel* GetMainModel() = 0;
  // False for templates whose models never get a light-map layout.
  virtual bool LaysOutLightmaps() const = 0;
};
