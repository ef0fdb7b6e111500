#include "world/Scene.h"

#include <cstring>

CScene::CScene() {
  kind |= OBJ_SCENE;
  LUA_class = "CScene";
}

void CScene::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  std::strcpy(Name, "#SCENE#");
  SetID(0);
}
