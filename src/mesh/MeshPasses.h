// The immediate OpenGL passes that draw a mesh model material by material straight from its
// 48-byte vertex records with client arrays, one 32-bit indexed draw per material. Every pass
// restores what it changes.
#pragma once

#include <GL/gl.h>

#include <cstdint>

class CMeshMaterial;
class CMeshModel;
struct sMeshVertex;

// The blend preset of a material of that shader kind in render pass P: kind 0 in pass 0 opaque
// (0), kind 2 in pass 1 blended (4), kind 1 in pass 2 additive (2); -1 for every other pair.
int MaterialPassPreset(int32_t shaderKind, int32_t renderPass);

// The main textured pass: blend mode 0 by the material pass rule, 1 and 4 their own rules,
// 2 every material additive, any other keeps the current blend. A colour alpha below 1 tints
// the diffuse material and scales the alpha reference of alpha-tested materials.
void RenderMeshMainPass(CMeshModel& model, const float colour[4], int blendMode);
// The frozen and set-on-fire overlays over the lowest fraction of the height-sorted triangles;
// nothing without the sorted copy or for a fraction below 0.
void DrawFrozenOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction);
void DrawFireOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                     float time);
// Culling off around one indexed draw of lit triangles, or of lines between positions of four
// floats each.
void DrawLitTriangles(const sMeshVertex* records, const int32_t* indices, int count);
void DrawIndexedLines(const float* positions, const int32_t* indices, int count);
