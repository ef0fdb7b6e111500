#include "world/Scene.h"

#include <cstring>

CScene::CScene() {
  kind |= OBJ_SCENE;
  LUA_class = "CScene";
  // The root's space is the world: its children's positions are world positions.
  Position.Set(0, 0, 0, 1);
  CBaseObject::UpdateLocation();
}

void CScene::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  std::strcpy(Name, "#SCENE#");
  SetID(0);
}
