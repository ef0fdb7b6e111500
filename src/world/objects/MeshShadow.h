// A mesh object's shadow model: another mesh template whose model is posed like the object every
// frame and drawn as extra geometry of it, with render shaders named "sh:" and the shadow
// template's name. The owner binds it by template file name, matches its animation channels to
// its own animations by name, updates its pose when it draws, and saves it with the game. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "mesh/animation/AnimPose.h"
#include "world/objects/MeshGeometry.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CBaseTemplate;
class CChunkFile;
class CMeshObject;
class CMeshTemplate;

class CMeshShadow {
 public:
  struct sChannel {
    int32_t animation = -1;  // the shadow template's slot; -1 none
    float phase = 0;         // 0..1, written by the owner
  };

  CMeshShadow() = default;
  ~CMeshShadow();
  CMeshShadow(const CMeshShadow&) = delete;
  CMeshShadow& operator=(const CMeshShadow&) = delete;

  // A mesh template binds (in place of one bound before); anything else unbinds.
  void Bind(CBaseTemplate* t, CMeshObject* owner);
  void BindByName(const char* templateFileName, CMeshObject* owner);
  // The shadow animation named like the owner's animation in that slot, its name cut at its last
  // "-" until one matches; -1 when none does.
  void FindAnimation(int channel, int ownerSlot);
  // Follows the owner's world matrix and poses the shadow model by its channels.
  void Update();
  // "SHAc" (the bound flag), and when bound "SHtm" (the template) and "SHow" (the owner). Reading
  // binds again to what was read, with the owner given.
  void Transfer(CChunkFile& file, CMeshObject* owner);

  uint8_t bound = 0;
  CMeshTemplate* shadowTemplate = nullptr;
  sMeshGeometry geometry;
  sChannel channels[2];
  std::unique_ptr<sAnimPose> pose;
  Matrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  CMeshObject* owner = nullptr;

 private:
  void Unbind();
  // Where a read "SHow" lands: the saved-game driver resolves it after the whole file.
  CBaseObject* savedOwner = nullptr;
};
