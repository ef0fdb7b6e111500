// The mesh object's geometry sets: the vertex data (the template's shared reference or the
// object's own), the index group of each active material, and the render shaders that the render
// queue draws them with, plus the projected-shadow and depth pre-pass chains.
#include <cfloat>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "platform/Ascii.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/IndexList.h"
#include "render/MaterialShader.h"
#include "render/RenderShader.h"
#include "render/ShaderLibrary.h"
#include "render/VertexData.h"
#include "render/VertexMemory.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

namespace {

constexpr int kProjectedShadows = 2;
// Asks a shader for the mean of its groups' vertex centres as its sort point.
const Vector kCentreOfGroups(FLT_MAX, FLT_MAX, FLT_MAX);

bool Reporting() { return gGameDebugFeel && gGameDebugFeel->Report_mesh_memory_stats; }

// Fast vertex memory can give a block (never on the drivers here: the sets stay in plain
// arrays).
bool FastMemoryAvailable() { return VarIsLocked() && VarAlloc(0) != nullptr; }

// The console's stand-in for the original's message box: the set stays in system memory and
// drawing goes on.
void PrepareInFastMemory(CVertexData& data, bool isStatic) {
  if (!data.Prepare(isStatic)) CConsole::print(1, "Out of AGP memory!\n");
}

// The upper 3 by 3 part turns space inside out.
bool MatrixMirrors(const Matrix& m) {
  return Determinant3Values(m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9],
                            m.m[10]) < 0;
}

bool IsAnimated(const CMeshTemplate& t) {
  for (const auto& slot : t.animationSlots)
    if (slot) return true;
  return false;
}

const float* SceneFogColor() {
  return gSceneMainFeel && gSceneMainFeel->Fog_mode != 0 ? &gSceneMainFeel->Fog_color.x
                                                           : nullptr;
}

// Calls visit(material, first triangle, end triangle) for every active material, in order, with
// its index among all materials.
template <typename Visit>
void ForEachActiveMaterial(const CMeshModel& model, Visit visit) {
  int32_t first = 0;
  int index = 0;
  for (CMeshMaterial* m = model.materials; m; m = m->next, ++index) {
    int32_t end = m->triangleEnd;
    if (end > model.TriangleCount()) end = model.TriangleCount();
    if (end < first) end = first;
    if (m->enabled) visit(*m, index, first, end);
    first = end;
  }
}

// The material of that index; null for one outside the list.
CMeshMaterial* MaterialAt(const CMeshModel& model, int index) {
  if (index < 0) return nullptr;
  CMeshMaterial* m = model.materials;
  for (int i = 0; m && i < index; ++i) m = m->next;
  return m;
}

// The index group that draws the material in the set: the active materials and the groups run
// side by side. Null for an inactive material or a set without that many groups.
CIndexList* GroupOfMaterial(const sMeshGeometry& set, const CMeshModel& model, int material) {
  CIndexList* group = set.vertexData ? set.vertexData->indexGroups : nullptr;
  CIndexList* found = nullptr;
  ForEachActiveMaterial(model, [&](CMeshMaterial&, int index, int32_t, int32_t) {
    if (!group || found) return;
    if (index == material) found = group;
    group = group->continuation;
  });
  return found;
}

// An index list over the model's triangles first .. end - 1. The lists take 16-bit indices: a
// model with more vertices than they reach is refused by the caller.
CIndexList* MaterialGroup(CVertexData* data, const CMeshModel& model, int32_t first, int32_t end) {
  auto* list = new CIndexList(data);
  list->SetRange(first * 3, end * 3, reinterpret_cast<const uint32_t*>(model.triangles.data()),
                 model.triangles.size());
  return list;
}

void AddMaterialGroups(CVertexData& data, const CMeshModel& model) {
  ForEachActiveMaterial(model, [&](CMeshMaterial&, int, int32_t first, int32_t end) {
    data.AddIndexGroup(MaterialGroup(&data, model, first, end));
  });
}

// A stage reading the texture with the coordinate set, multiplied onto what came before.
CRenderShaderStages* TextureStage(CVertexData* data, GLuint texture, int texgen) {
  auto* stage = new CRenderShaderStages(data);
  stage->enabled = 1;
  stage->texture0 = texture;
  stage->texgenType = texgen;
  return stage;
}

GLuint MaterialTexture(const CMeshMaterial& m) {
  return m.boundTexture > 0 ? GLuint(m.boundTexture) : 0;
}

// The render shader of a material without a ".matsh" shader.
CRenderShader* DefaultShader(CIndexList* group, const CMeshMaterial& m, int32_t kindBits,
                             GLuint lightmapTexture, GLuint environmentTexture) {
  auto* shader = new CRenderShader(group);
  shader->ComputeLighting(kCentreOfGroups);
  shader->SetFromMaterial(m);
  CVertexData* data = group->vertexData;
  const GLuint texture = MaterialTexture(m);
  if (m.shaderKind == 3 || m.shaderKind == 4) {
    shader->rgbgenType = RGBGEN_DIFFUSE;
    shader->AddStages(TextureStage(data, texture, TEXGEN_COORDS_SET0));
    shader->AddStages(TextureStage(data, environmentTexture, TEXGEN_ENVMAP));
  } else if (kindBits == OBJ_MESH && m.fullbright) {
    shader->rgbgenType = RGBGEN_ONE;
    shader->AddStages(TextureStage(data, texture, TEXGEN_COORDS_SET0));
  } else if (kindBits == OBJ_MESH && lightmapTexture) {
    // The baked light plus what the moving lights add (the object gathers only the lights the
    // light map does not hold, under a black ambient), as the terrain's ground does.
    shader->rgbgenType = RGBGEN_DIFFUSE;
    CRenderShaderStages* baked = TextureStage(data, lightmapTexture, TEXGEN_COORDS_SET1);
    baked->mode = GL_COMBINE_EXT;
    baked->combiner = GL_ADD;
    shader->AddStages(baked);
    shader->AddStages(TextureStage(data, texture, TEXGEN_COORDS_SET0));
  } else {
    // Plain meshes without their light map yet are lit like the other kinds.
    shader->rgbgenType = RGBGEN_DIFFUSE;
    const float colour[4] = {m.fullbrightColor[0], m.fullbrightColor[1], m.fullbrightColor[2], 1};
    shader->SetConstantColor(colour);
    shader->AddStages(TextureStage(data, texture, TEXGEN_COORDS_SET0));
  }
  return shader;
}

// Unlinks and deletes every shader of the chain that draws the group.
void RemoveShadersOf(CRenderShader*& chain, const CIndexList* group) {
  for (CRenderShader** at = &chain; *at;) {
    CRenderShader* shader = *at;
    if (shader->elements != group) {
      at = &shader->next;
      continue;
    }
    *at = shader->next;
    shader->next = nullptr;
    delete shader;
  }
}

void AppendShader(CRenderShader*& chain, CRenderShader* shader) {
  if (chain) {
    chain->AppendNext(shader);
  } else {
    chain = shader;
  }
}

// The template's reference loses a user when the set used it; a set built before the template
// dropped its reference only lets go of its own hold.
void ReleaseSet(sMeshGeometry& set) {
  CMeshModel* model = set.meshTemplate ? set.meshTemplate->GetMainModel() : nullptr;
  if (model && set.reference && set.reference == model->referenceVertexData &&
      model->userCount > 0) {
    --model->userCount;
  }
  set.ReleaseBuffers();
}

}  // namespace

void CMeshObject::PostInitHook() {
  geometry.meshTemplate = GetMeshTemplate();
  geometry.kindBits = int32_t(kind);
  geometry.lightmap = GetDrawnLightmap();
  geometry.matrix = &GetRenderMatrix();
  geometry.fogEnabled = Fog_enabled ? 1 : 0;
  SetupGeometry(geometry, Name);
}

void CMeshObject::RebuildGeometry() {
  if (!geometry.meshTemplate) return;
  geometry.lightmap = GetDrawnLightmap();
  SetupGeometry(geometry, Name);
}

void CMeshObject::RemoveFromScene() {
  ReleaseSet(geometry);
  CBaseObject::RemoveFromScene();
}

void CMeshObject::SetupGeometry(sMeshGeometry& set, const char* name) {
  BuildGeometrySet(set, name, &set == &geometry);
}

void CMeshObject::SetupDetachedGeometry(sMeshGeometry& set, const char* name) {
  BuildGeometrySet(set, name, false);
}

void CMeshObject::ReleaseDetachedGeometry(sMeshGeometry& set) { ReleaseSet(set); }

void CMeshObject::BuildGeometrySet(sMeshGeometry& set, const char* name, bool objectsOwnSet) {
  ReleaseSet(set);
  CMeshTemplate* t = set.meshTemplate;
  CMeshModel* model = t ? t->GetMainModel() : nullptr;
  if (!model) return;
  if (model->VertexCount() > 65536) {
    // The index groups hold 16-bit indices: larger models would draw scrambled.
    CConsole::print(1, "Mesh %s: %d vertices are more than one set can draw\n", name ? name : "",
                    model->VertexCount());
    return;
  }
  set.vertexData = new CVertexData;
  const bool animated = IsAnimated(*t);
  const bool fast = FastMemoryAvailable();
  const bool unique = t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE;
  const bool mirrored = set.matrix && MatrixMirrors(*set.matrix);
  const bool reporting = Reporting();
  if (reporting) {
    CConsole::print(0, "Setup shader (%s,%s,%s,%s)\n", animated ? "animated" : "static",
                    fast ? "AGP" : "system memory", unique ? "unique" : "many instances",
                    mirrored ? "reversed" : "normal orientation");
  }

  if (unique) {
    set.vertexData->SetFromVertexRecords(model->VertexCount(), model->vertices.data());
    AddMaterialGroups(*set.vertexData, *model);
  } else {
    if (!model->referenceVertexData) {
      if (reporting) CConsole::print(0, "Creating reference shader\n");
      auto reference = std::make_shared<CVertexData>();
      reference->SetFromVertexRecords(model->VertexCount(), model->vertices.data());
      AddMaterialGroups(*reference, *model);
      reference->ComputeCentre();
      if (!animated) {
        if (fast) PrepareInFastMemory(*reference, true);
      } else {
        reference->uploadMode = fast && VarIsLocked() ? UPLOAD_ANIMATED : UPLOAD_PER_FRAME;
      }
      model->referenceVertexData = reference;
    } else if (!animated && fast && model->referenceVertexData->uploadMode == UPLOAD_PER_FRAME) {
      PrepareInFastMemory(*model->referenceVertexData, true);
    }
    ++model->userCount;
    set.reference = model->referenceVertexData;
    set.vertexData->ShareFrom(set.reference.get());
    for (CIndexList* group = set.reference->indexGroups; group; group = group->continuation) {
      // The reversed copy is made once and kept with the reference for every mirrored user.
      if (mirrored && !group->flippedIndices) group->BuildFlipped();
      auto* list = new CIndexList(set.vertexData);
      list->ShareFrom(*group, mirrored);
      set.vertexData->AddIndexGroup(list);
    }
  }

  // Only the object's own set stays where it was built: another set (the shadow mesh's) follows
  // a matrix that moves with the object every frame.
  set.transformAtDraw = animated || !unique || (set.kindBits & OBJ_ITEM) || !objectsOwnSet;
  // Unique sets reverse their own groups here when mirrored; instances only keep the matrix.
  set.vertexData->ApplyTransform(!set.transformAtDraw, set.matrix);
  if (reporting) CConsole::print(0, "used agp mem: %d\n", int(VarGetUsed()));
  if (fast && !set.vertexData->interleaved) PrepareInFastMemory(*set.vertexData, !animated);

  ForEachActiveMaterial(*model, [&](CMeshMaterial& m, int index, int32_t, int32_t) {
    SetMaterialShader(set, m.shaderName.c_str(), index, true);
  });

  const int dynamicShadows = gRenderingFeel ? gRenderingFeel->Dynamic_shadows : 1;
  const bool castsShadow = set.castsProjectedShadow && (set.kindBits & (OBJ_CHARACTER | OBJ_WEAPON)) &&
                           dynamicShadows == kProjectedShadows;
  const float* fog = set.fogEnabled ? SceneFogColor() : nullptr;
  CIndexList* group = set.vertexData->indexGroups;
  ForEachActiveMaterial(*model, [&](CMeshMaterial& m, int, int32_t, int32_t) {
    if (!group) return;
    if (castsShadow) {
      auto* shadow = new CRenderShader(group);
      shadow->ComputeLighting(kCentreOfGroups);
      shadow->twoSided = m.twoSided;
      shadow->rgbgenType = RGBGEN_CONSTANT;
      const Vector colour = gRenderingFeel ? gRenderingFeel->Shadow_color : Vector(0, 0, 0, 0.5f);
      shadow->SetConstantColor(&colour.x);
      shadow->SetBlendKind(4);
      if (fog) shadow->SetFog(fog);
      shadow->matrix = &set.projection;
      shadow->renderClassOverride = 3;
      shadow->UpdateRenderClass();
      AppendShader(set.shadowChain, shadow);
    }
    if (t->Use_Z_fill_for_blending) {
      auto* fill = new CRenderShader(group);
      fill->ComputeLighting(kCentreOfGroups);
      fill->colorWrite = 0;
      fill->twoSided = m.twoSided;
      fill->alphaTest = m.alphaTest;
      fill->rgbgenType = RGBGEN_ONE;
      if (m.alphaTest) {
        // Only the texture's alpha matters to the test.
        CRenderShaderStages* stage = TextureStage(set.vertexData, MaterialTexture(m), TEXGEN_COORDS_SET0);
        stage->mode = GL_COMBINE_EXT;
        stage->combiner = GL_REPLACE;
        stage->source[0] = GL_PREVIOUS_EXT;
        stage->alphacombiner = GL_REPLACE;
        stage->alphasource[0] = GL_TEXTURE;
        fill->AddStages(stage);
      }
      fill->renderClassOverride = 5;
      fill->UpdateRenderClass();
      AppendShader(set.zFillChain, fill);
    }
    group = group->continuation;
  });
}

void CMeshObject::SetMaterialShader(sMeshGeometry& set, const char* shaderName, int material,
                                    bool stamp) {
  CMeshTemplate* t = set.meshTemplate;
  CMeshModel* model = t ? t->GetMainModel() : nullptr;
  // Scripts and effects pass any number: negative ones are refused like those past the end.
  if (!set.vertexData || !model || material < 0 || material >= model->materialCount) return;
  CMeshMaterial* m = MaterialAt(*model, material);
  CIndexList* group = GroupOfMaterial(set, *model, material);
  if (!m || !group) return;
  const GLuint texture = MaterialTexture(*m);
  const GLuint lightmapTexture = set.lightmap ? set.lightmap->GLTexture : 0;
  const GLuint environment = t->environmentTexture;
  const CMaterialShader* library = shaderName ? gShaderLibrary.FindShader(shaderName) : nullptr;
  CRenderShader* shader =
      library ? CMaterialShader::Apply(*library, group, texture, lightmapTexture, environment)
              : DefaultShader(group, *m, set.kindBits, lightmapTexture, environment);
  RemoveShadersOf(set.mainChain, group);
  if (set.fogEnabled) {
    if (const float* fog = SceneFogColor()) shader->SetFog(fog);
  }
  if (stamp) shader->colorAnimationStart = float(double(gGlobalTimer.GetTime().Value) / CGlobalTimer::GetFrequency());
  AppendShader(set.mainChain, shader);
}

void CMeshObject::SetShaderByMaterialName(sMeshGeometry& set, const char* shaderName,
                                          const char* materialName, bool stamp) {
  CMeshModel* model = set.meshTemplate ? set.meshTemplate->GetMainModel() : nullptr;
  if (!model || !materialName) return;
  ForEachActiveMaterial(*model, [&](CMeshMaterial& m, int index, int32_t, int32_t) {
    if (EqualsNoCase(m.name, materialName)) SetMaterialShader(set, shaderName, index, stamp);
  });
}

void CMeshObject::SetShaderByRange(const char* shader, int first, int last, bool stamp) {
  for (int i = first; i <= last; ++i) SetMaterialShader(geometry, shader, i, stamp);
}

void CMeshObject::DisableMaterial(int material, bool hidden) {
  CMeshModel* model = geometry.meshTemplate ? geometry.meshTemplate->GetMainModel() : nullptr;
  if (!model || material < 0 || material >= model->materialCount) return;
  if (CIndexList* group = GroupOfMaterial(geometry, *model, material)) group->disabled = hidden;
}
