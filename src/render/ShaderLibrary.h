// The material shaders (".matsh" files). So far the load that the application object's set-up
// calls; the shaders come with the renderer.
#pragma once

class CShaderLibrary {
 public:
  static void LoadAll();
};
