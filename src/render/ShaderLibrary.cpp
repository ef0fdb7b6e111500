#include "render/ShaderLibrary.h"

void CShaderLibrary::LoadAll() {}
