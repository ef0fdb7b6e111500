// The light object and its three kinds. So far their kinds and the node of the Lights list;
// lights, their settings and their drawing come with the light objects.
#pragma once

#include "world/BaseObject.h"

class CLightObject : public CBaseObject {
 public:
  CLightObject() { kind |= OBJ_LIGHT; }
  const char* GetClassName() const override { return "CLightObject"; }
  void Draw(int pass) override {}

  sListNode<CLightObject> LightsNode;
};

class CPointLightObject : public CLightObject {
 public:
  CPointLightObject() { kind |= OBJ_POINT_LIGHT; }
  const char* GetClassName() const override { return "CPointLightObject"; }
};

class CSpotLightObject : public CLightObject {
 public:
  CSpotLightObject() { kind |= OBJ_SPOT_LIGHT; }
  const char* GetClassName() const override { return "CSpotLightObject"; }
};

class CDirectionalLightObject : public CLightObject {
 public:
  CDirectionalLightObject() { kind |= OBJ_DIRECTIONAL_LIGHT; }
  const char* GetClassName() const override { return "CDirectionalLightObject"; }
};
