// Small dotXSI scene texts for the scene, curve and building tests.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/FileTestSupport.h"
#include "core/TextReader.h"
#include "mesh/xsi/XsiScene.h"
#include "render/TextureManager.h"

namespace xsitest {

// A header of that version, an SI_Scene with that timing, a material library of the given
// SI_Material templates, then the rest (models and envelopes).
inline std::string SceneText(int version, const std::string& timing, float frameRate,
                             const std::string& materials, int materialCount,
                             const std::string& rest, float end = 60) {
  return "xsi 0" + std::to_string(version) + "txt 0032\n"
         "SI_FileInfo { \"test\", \"me\", \"now\", \"tests\", }\n"
         "SI_Scene sc { \"" + timing + "\", 1.0, " + std::to_string(end) + ", " +
         std::to_string(frameRate) + ", }\n"
         "SI_Angle { 0, }\n"
         "SI_MaterialLibrary lib { " + std::to_string(materialCount) + ", " + materials + " }\n" +
         rest;
}

// An SI_Material with a texture file, or none for an empty name.
inline std::string Material(const std::string& name, const std::string& texture) {
  std::string text = "SI_Material " + name +
                     " { 0.5, 0.5, 0.5, 1.0, 10.0, 0.1, 0.1, 0.1, 0, 0, 0, 2, 0.2, 0.2, 0.2, ";
  if (!texture.empty()) text += "SI_Texture2D { \"" + texture + "\", 4, 64, 64, 0, 63, } ";
  return text + "} ";
}

// An SRT transform (scaling 1, no rotation) and, unless omitted, the same as base pose.
inline std::string Srt(const std::string& name, float x, float y, float z, bool basePose = true) {
  const std::string v = std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z);
  std::string text = "SI_Transform SRT-" + name + " { 1, 1, 1, 0, 0, 0, " + v + ", } ";
  if (basePose) text += "SI_Transform BASEPOSE-" + name + " { 1, 1, 1, 0, 0, 0, " + v + ", } ";
  return text;
}

// A mesh of n positions along x (y = index / 10, z = 0.5 x index) with one normal per
// position, and a triangle list of the given material over the position triples given.
inline std::string Mesh(const std::string& name, int positions, const std::string& triangles,
                        int triangleCount, const std::string& material = "m0") {
  std::string text = "SI_Mesh MSH-" + name + " { SI_Shape SHP-" + name + " { 2, \"ORDERED\", " +
                     std::to_string(positions) + ", \"POSITION\", ";
  for (int i = 0; i < positions; ++i) {
    text += std::to_string(i) + ", " + std::to_string(i / 10.0) + ", " +
            std::to_string(0.5 * i) + ", ";
  }
  text += std::to_string(positions) + ", \"NORMAL\", ";
  for (int i = 0; i < positions; ++i) text += "0, 1, 0, ";
  text += "} SI_TriangleList { " + std::to_string(triangleCount) + ", \"POSITION|NORMAL\", \"" +
          material + "\", " + triangles + " " + triangles + " } } ";
  return text;
}

// The smallest scene a model is read from: one model with one triangle.
inline std::string OneTriangleScene() {
  return SceneText(350, "SECONDS", 30, "", 0, "SI_Model MDL-a { " + Mesh("a", 3, "0,1,2,", 1) + "}");
}

// A texture manager for the editor's import of a scene's model, which registers its textures.
struct ScopedTextureManager {
  ScopedTextureManager() { gTextureManager = &textures; }
  ~ScopedTextureManager() { gTextureManager = saved; }
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
};

// A scratch data folder outside the game mode, with the animation flag cleared afterwards.
class DataFolderTest : public filetest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    savedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
  }
  void TearDown() override {
    SetAnimationLoadFlag(false);
    gFileSystem.SetGameMode(savedMode);
    ScratchTest::TearDown();
  }

 private:
  bool savedMode = true;
};

// A scene read from text as a full scene or for its animation only.
struct ReadScene {
  explicit ReadScene(std::string sceneText, bool animationOnly = false)
      : text(std::move(sceneText)) {
    CTextReader reader(text);
    ok = animationOnly ? scene.ReadAnimationScene(reader) : scene.ReadScene(reader);
  }
  std::string text;
  CXsiScene scene;
  bool ok = false;
};

}  // namespace xsitest
