/*
 * Sets up the tree's root at the world origin and refreshes its background colour from the fog
 * settings on a status of 0. Each override runs the base version first.
 */
#include "world/Scene.h"

#include <cstring>

#include "properties/SceneMainFeel.h"

CScene::CScene() {
  kind |= OBJ_SCENE;
  LUA_class = "CScene";
  // The root's space is the world: its children's positions are world positions.
  Position.Set(0, 0, 0, 1);
  CBaseObject::UpdateLocation();
}

void CScene::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  // Written after the base call, so a name or id set there is replaced.
  std::strcpy(Name, "#SCENE#");
  SetID(0);
}

void CScene::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  if (status != 0) return;
  const bool fog = gSceneMainFeel && gSceneMainFeel->Fog_mode != 0;
  BackgroundColor = fog ? gSceneMainFeel->Fog_color : Vector(0, 0, 0, 0);
  SkyEnabled = 1;
}
