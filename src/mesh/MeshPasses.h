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
// The same for the light-map texture and projected passes, where pass 0 takes kinds 0, 3, 4
// and 5.
int LightmapPassPreset(int32_t shaderKind, int32_t renderPass);

// The main textured pass: blend mode 0 by the material pass rule, 1 and 4 their own rules,
// 2 every material additive, any other keeps the current blend. A colour alpha below 1 tints
// the diffuse material and scales the alpha reference of alpha-tested materials.
void RenderMeshMainPass(CMeshModel& model, const float colour[4], int blendMode);
// The environment-mapped materials (kinds 3 and 4) with the environment texture reflected on
// the second unit; only the colour set-up and its restore without multitexturing.
void DrawEnvironmentPass(CMeshModel& model, GLuint environmentTexture, const float colour[4]);
// The emboss-bumped materials (kind 5); nothing without multitexturing.
void DrawEmbossPass(CMeshModel& model);
// The light map on the first unit under each material's texture on the second; nothing without
// multitexturing.
void DrawLightmapTexturePass(CMeshModel& model, GLuint lightmapTexture);
// As the light-map pass, with the texture projected from above (s = x / 10, t = z / 10).
void DrawProjectedTexturePass(CMeshModel& model, GLuint texture);
// Per-vertex colours (four bytes a vertex, one per model vertex) as emission.
void DrawVertexColourPass(CMeshModel& model, const uint8_t* colours);
void DrawVertexColoured(const sMeshVertex* records, const uint8_t* colours,
                        const int32_t* indices, int count);
// Positions and light-map coordinates, texturing off for fullbright materials; the caller binds
// the texture.
void DrawLightmapLayer(CMeshModel& model);
// The frozen and set-on-fire overlays over the lowest fraction of the height-sorted triangles;
// nothing without the sorted copy or for a fraction below 0.
void DrawFrozenOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction);
void DrawFireOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                     float time);
// Culling off around one indexed draw of lit triangles, or of lines between positions of four
// floats each.
void DrawLitTriangles(const sMeshVertex* records, const int32_t* indices, int count);
void DrawIndexedLines(const float* positions, const int32_t* indices, int count);

// Helpers the engine does not call, kept for the tools.
void DrawTexturedLitTriangles(const sMeshVertex* records, const int32_t* indices, int count);
// One camera-facing quad per vertex whose alpha pulses with the vertex's place in the array.
void DrawVertexSprites(GLuint texture, const sMeshVertex* records, int count,
                       const float colour[4], float size, float phase);
// Up to six camera-facing glows at vertices spaced a twelfth of the array apart, from the last
// vertex back.
void DrawGlowSprites(CMeshModel& model, GLuint texture);
// Quads over 24-byte records (position, normal) with a sphere-mapped texture.
void DrawSphereMappedQuads(const float* records, const int32_t* indices, int count,
                           GLuint texture, float alpha);
// A rectangle with texture1 replacing on the first unit and texture2 on the second, modulated by
// the inverted previous colour (flag set) or plainly (flag clear).
void DrawDualTextureRect(float x0, float y0, float x1, float y1, GLuint texture2,
                         GLuint texture1, bool flag);
