// The mesh object's drawing: the level of detail and the mesh drawn now, the game view's queued
// chains with the fade, the projected shadows and the vertex flare, the tile view, the editor's
// view modes drawn directly through the model, the light lists and the drawing queries.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/DynamicLight.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/Gizmos.h"
#include "render/Image.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderShaderList.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"
#include "world/objects/ItemObject.h"
#include "world/objects/LitObject.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

// The values of the Dynamic_shadows setting that RenderGameView switches on; any other value draws
// no dynamic shadow.
enum : int { kTextureShadows = 1, kProjectedShadows = 2, kShadowVolumes = 3 };
constexpr int kWeaponCastsShadow = 4;       // the item flag of a weapon whose shadow is drawn
constexpr float kShadowLightHeight = 18.0f;  // what the shadow light search is offset by
constexpr float kTwoPi = 6.2831853f;

// The fallback serves while no rendering settings are loaded. T is deduced from the field and the
// fallback together, so their types must match exactly: a float field needs 150.0f, not 150.
template <typename T>
T Rendering(T CRenderingFeel::*field, T fallback) {
  return gRenderingFeel ? gRenderingFeel->*field : fallback;
}

bool DebugSetting(int32_t CGameDebugFeel::*field) {
  return gGameDebugFeel && gGameDebugFeel->*field;
}

// A negative determinant of the upper 3x3 part means the matrix mirrors, as a scale of (-1, 1, 1)
// does with -1. Triangles then turn their winding round.
bool Mirrors(const Matrix& m) {
  return Determinant3Values(m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9],
                            m.m[10]) < 0;
}

bool Finite(const Matrix& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

void SetColour(const float c[4]) { GLColor4(c[0], c[1], c[2], c[3]); }

// Opaque for a fade of at least 1, else the set's shaders fade as a render-shader list does:
// the pre-pass goes with them and the queue keeps the object's pieces together.
void SetTranslucency(sMeshGeometry& set, float f) {
  CRenderShaderList list;
  list.firstChain = set.mainChain;
  list.secondChain = set.zFillChain;
  // A set that is opaque and stays opaque is not touched. Going from 0.4 back to 1 clears the fade
  // once and resets the flag.
  if (f < 1) {
    list.SetFade(f);
    set.translucent = 1;
  } else if (set.translucent) {
    list.ClearFade();
    set.translucent = 0;
  }
  list.firstChain = list.secondChain = nullptr;  // the set owns its chains
}

// Levels count from 1 while the array counts from 0. Level 0, the main model, gives null here, as
// does a level out of range.
CMeshModel* LodModel(const CMeshTemplate& t, int level) {
  return level >= 1 && level <= CMeshTemplate::kLodLevels ? t.lodModels[level - 1].get()
                                                          : nullptr;
}

}  // namespace

// ---- level of detail and the mesh drawn now ----

int CMeshObject::ChooseLod(float distance) const {
  // Picks the level with the largest switching distance not beyond the given one, so the
  // template's distances need not be sorted. With distances 20 and 50, a distance of 60 gives
  // level 2, 30 gives level 1 and 10 gives 0, the main model. Levels without a model or a positive
  // distance are passed over.
  const CMeshTemplate* t = GetMeshTemplate();
  if (!t) return 0;
  int chosen = 0;
  float chosenDistance = 0;
  for (int level = 1; level <= CMeshTemplate::kLodLevels; ++level) {
    const float d = t->lodDistances[level - 1];
    if (!LodModel(*t, level) || !(d > 0) || d > distance) continue;
    if (chosen == 0 || d > chosenDistance) {
      chosen = level;
      chosenDistance = d;
    }
  }
  return chosen;
}

// The dialog mesh comes before the level of detail, and the main model is the last resort.
// lodIndex is ignored while Use_mesh_LOD is off, so a stored level does not prove that its mesh is
// being drawn.
CMeshModel* CMeshObject::GetCurrentMesh() const {
  CMeshTemplate* t = GetMeshTemplate();
  if (!t) return nullptr;
  if ((kind & OBJ_CHARACTER) && DialogCameraMode == 1) {
    if (CMeshModel* dialog = t->GetDialogMesh()) return dialog;
  }
  if (lodIndex > 0 && Rendering(&CRenderingFeel::Use_mesh_LOD, 1)) {
    if (CMeshModel* lod = LodModel(*t, lodIndex)) return lod;
  }
  return t->GetMainModel();
}

// ---- visibility and direct drawing ----

bool CMeshObject::IsVisible(int drawKind, int options) {
  if (drawKind == RENDER_PASS_TILES) {
    // The tile view shows only characters and meshes with dynamic collisions. Those that qualify
    // are then judged by the rules of the game view.
    const CMeshTemplate* t = GetMeshTemplate();
    if (!(t && t->Has_dynamic_collisions) && !(kind & OBJ_CHARACTER)) return false;
    drawKind = RENDER_PASS_GAME;
  }
  if (!CBaseObject::IsVisible(drawKind, options)) return false;
  if (drawKind == RENDER_PASS_GAME) ChooseLod();
  return true;
}

void CMeshObject::DrawTransformed(int drawKind) {
  if (drawKind == RENDER_PASS_GAME || drawKind == RENDER_PASS_TILES) ChooseLod();
  ComputePose(true);
  CBaseObject::DrawTransformed(drawKind);
}

void CMeshObject::Draw(int drawKind) {
  const bool mirrored = Mirrors(renderMatrix);
  // A mirroring matrix reverses the winding on screen, so clockwise faces become the front ones.
  // The setting is put back afterwards, because objects drawn later expect counter-clockwise.
  if (mirrored) gGL.FrontFace(GL_CW);
  DrawGeometry(drawKind);
  if (mirrored) gGL.FrontFace(GL_CCW);
}

// ---- the queued views ----

bool CMeshObject::BuildProjectedShadowMatrix(const Vector& plane, const Vector& light,
                                             float raiseY, Matrix& out) {
  // The result is (dot * I - L * P) / along, stored column by column. For the plane y = 0 and a
  // light at (0, 10, 0, 1), the point (2, 5, 0) becomes (2, 0, 0) with w 0.5, which is x = 4 after
  // the division. For a directional light, w = 0, dividing by along leaves a point's w at 1.
  const float P[4] = {plane.x, plane.y, plane.z, plane.w};
  const float L[4] = {light.x, light.y, light.z, light.w};
  const float along = P[0] * L[0] + P[1] * L[1] + P[2] * L[2];
  // A light parallel to the plane casts the shadow to infinity.
  if (along == 0 || !std::isfinite(along)) return false;
  const float dot = along + P[3] * L[3];
  Matrix m;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row)
      m.m[column * 4 + row] = ((row == column ? dot : 0) - L[row] * P[column]) / along;
  // Raised along y by the homogeneous w, so that it stays a lift after the division.
  for (int column = 0; column < 4; ++column) m.m[column * 4 + 1] += raiseY * m.m[column * 4 + 3];
  // out is written only on success, so a failed call leaves the caller's matrix as it was.
  if (!Finite(m)) return false;
  out = m;
  return true;
}

// Pass 0 of the game view and of the tile view goes through the queued chains. Other combinations
// draw directly, provided that the model has something for the pass.
void CMeshObject::Render(int drawKind, int pass) {
  if (drawKind == RENDER_PASS_GAME && pass == 0) {
    RenderGameView();
    return;
  }
  if (drawKind == RENDER_PASS_TILES && pass == 0) {
    GLPolygonMode(GL_LINE);
    ComputePose(true);
    if (geometry.mainChain) gRenderQueue.AddList(geometry.mainChain, false);
    GLPolygonMode(GL_FILL);
    DrawTileBox();
    DrawShadow();
    return;
  }
  CMeshModel* model = GetCurrentMesh();
  if (!model || pass < 0 || pass > 2 || !model->SelectMeshRenderPass(pass)) return;
  // Pass 2 draws without writing depth, and the mask is switched back on for whatever follows.
  if (pass == 2) GLDepthMask(false);
  DrawTransformed(drawKind);
  if (pass == 2) GLDepthMask(true);
}

void CMeshObject::RenderGameView() {
  ChooseLod();
  ComputePose(true);
  const CMeshTemplate* t = GetMeshTemplate();
  // Which lights are gathered depends on how the object is lit: characters, items and objects
  // without light maps take the scene ambient and their lights, others start from black. With a
  // matrix index of 0 or more, just the ambient is applied.
  if (windowDrawing) {
    // The window's own light list stands.
  } else if ((kind & (OBJ_CHARACTER | OBJ_ITEM)) || (t && t->Disable_lightmaps)) {
    if (!scaleOnlyDrawing) GatherCharacterLights();
  } else if (gRenderQueue.MatrixIndex() < 0) {
    // The set's light map holds the light of every light that is not dynamic: those would light
    // its surfaces twice.
    GatherObjectLights(geometry.lightmap && geometry.lightmap->GLTexture);
  } else {
    ApplyLights();
  }

  const int64_t now = GetGameTicks();
  // The blend's factor and the opacity multiply, so 0.5 and 0.5 give 0.25. The factor is taken
  // once and reused for the shadow below.
  float f = blend.TakeDrawingFactor(now) * opacity;
  SetTranslucency(geometry, f);
  // An invisible object leaves here, so it queues no shadow, flare or debug drawing either. The
  // negated test also catches a factor that is not a number.
  if (!(f > 0)) return;

  // The depth pre-pass is queued ahead of the main chain and only for a fading set; an opaque one
  // does without it.
  if (geometry.translucent && geometry.zFillChain) gRenderQueue.AddList(geometry.zFillChain, false);
  if (drawMainGeometry && geometry.mainChain) {
    // Detail textures are used only for objects nearer than the configured distance, 150 without
    // settings.
    const bool detail = Rendering(&CRenderingFeel::Detail_textures, 1) &&
                        HalvorinDistanceFromCamera() <
                            Rendering(&CRenderingFeel::Detail_textures_distance, 150.0f);
    gRenderQueue.AddList(geometry.mainChain, detail);
  }

  if (t && t->Cast_dynamic_shadow) {
    switch (Rendering(&CRenderingFeel::Dynamic_shadows, 1)) {
      case kTextureShadows:
        // The texture shadow under a character, on the free-space map's floor below it.
        if ((kind & OBJ_CHARACTER) && gObjectManager && gObjectManager->FreeSpaceMap)
          gObjectManager->FreeSpaceMap->DrawGroundDecal(this);
        break;
      case kProjectedShadows:
        QueueProjectedShadow(f);
        break;
      case kShadowVolumes:
        QueueShadowVolume();
        break;
      default:
        break;
    }
  }

  if (flareActive) {
    // The flare ends itself: the first drawing at or after flareEnd clears the flag instead of
    // drawing.
    const CGameTime time(now);
    if (time < flareEnd) {
      DrawVertexFlare(time);
    } else {
      flareActive = 0;
    }
  }
  DrawShadow();
}

// Casts the shadow of a character or of a weapon flagged for it; other objects get no owner and
// leave early. The owner decides which lights count, and if it is a character also which plane
// receives the shadow.
void CMeshObject::QueueProjectedShadow(float f) {
  CBaseObject* owner = nullptr;
  const CMeshObject* planeKeeper = nullptr;
  Vector at = renderMatrix[3];
  if (kind & OBJ_CHARACTER) {
    owner = GetShadowOwner();
    planeKeeper = static_cast<const CMeshObject*>(owner);
    at = owner->renderMatrix[3];
  } else if ((kind & OBJ_WEAPON) &&
             (static_cast<const CItemObject*>(this)->flags & kWeaponCastsShadow)) {
    owner = belongsTo;
    planeKeeper = owner && (owner->kind & OBJ_CHARACTER) ? static_cast<const CMeshObject*>(owner)
                                                         : nullptr;
  }
  if (!owner) return;
  // Without a plane keeper the shadow falls on the plane y = 0.
  Vector plane(0, 1, 0, 0);
  if (planeKeeper) planeKeeper->GetShadowPlane(plane);
  if (gGlobalFeel && gGlobalFeel->Projected_shadow_on_XZ) {
    // A vertical ground plane has no height at the owner's place.
    if (plane.y == 0) return;
    // The sloped plane is replaced by a level one at the height it has under the object. The plane
    // (0.6, 0.8, 0, -4) at x = 1, z = 0 gives w = (0.6 - 4) / 0.8 = -4.25, a floor at y = 4.25.
    plane = Vector(0, 1, 0, (plane.x * at.x + plane.z * at.z + plane.w) / plane.y);
  }
  CLightList lights;
  const Vector light = lights.CollectForObject(LitObject(owner), kShadowLightHeight);
  const float raise = gGlobalFeel ? gGlobalFeel->Projected_shadow_y : 0.01f;
  if (!BuildProjectedShadowMatrix(plane, light, raise, geometry.projection)) return;

  CRenderShader* chain = geometry.shadowChain;
  // A bound shadow mesh replaces the object's own shadow chain. It is updated first and needs its
  // own copy of the projection, since its chain belongs to another set.
  if (shadowMesh.bound && shadowMesh.geometry.shadowChain) {
    shadowMesh.Update();
    shadowMesh.geometry.projection = geometry.projection;
    chain = shadowMesh.geometry.shadowChain;
  }
  if (!chain) return;
  const float shadowAlpha = Rendering(&CRenderingFeel::Shadow_color, Vector(0, 0, 0, 0.5f)).w;
  // The shadow fades with its object: at f = 0.5 and a shadow alpha of 0.5 the chain draws with
  // 0.25.
  for (CRenderShader* shader = chain; shader; shader = shader->next)
    shader->constantColor[3] = f * shadowAlpha;
  gRenderQueue.AddList(chain, false);
}

void CMeshObject::QueueShadowVolume() {
  CMeshModel* model = nullptr;
  const CVertexData* data = nullptr;
  // The volume is built in the model's space, where the object stands at the origin (its
  // extrusion is measured from there). Where the set's vertex data holds no model-space
  // positions of the mesh drawn now (a set baked into the world, a level of detail, a dialog
  // mesh), the mesh's own records are used, placed by the object's matrix.
  CVertexData placement;
  if (shadowMesh.bound && shadowMesh.shadowTemplate && shadowMesh.geometry.vertexData) {
    shadowMesh.Update();
    model = shadowMesh.shadowTemplate->GetMainModel();
    data = shadowMesh.geometry.vertexData;
  } else {
    model = GetCurrentMesh();
    const CVertexData* set = geometry.vertexData;
    // The set's data serves only if its positions are still in model space and it was made from
    // the mesh drawn now; otherwise volume and mesh would not match.
    if (set && !set->transformPositions && set->transform && geometry.meshTemplate &&
        model == geometry.meshTemplate->GetMainModel()) {
      data = set;
    } else {
      // placement carries nothing but the matrix. It is declared at the top of the function
      // because data points to it until the volume is built.
      placement.transform = geometry.matrix ? geometry.matrix : &renderMatrix;
      data = &placement;
    }
  }
  if (!model || !data->transform) return;
  CLightList lights;
  // The light is taken into model space with the inverse of the matrix that places the volume, so
  // both are in the same space.
  const Vector light = data->transform->InverseMatrix() *
                       lights.CollectForObject(LitObject(this), kShadowLightHeight);
  const float l[4] = {light.x, light.y, light.z, light.w};
  model->BuildShadowVolume(l, data);
}

// Draws one quad per model vertex in a shared effect batch. Returns false only when the batch has
// no room; with no vertices or no batch there is nothing to draw, and that counts as success.
bool CMeshObject::DrawVertexFlare(const CGameTime& now) {
  CMeshModel* model = GetCurrentMesh();
  const int n = model ? model->VertexCount() : 0;
  if (n == 0 || !gNRAEffects.IsAllocated()) return true;
  const double span = flareEnd.TimeDifference(flareStart);
  // w runs from 0 at flareStart to 1 at flareEnd, and a flare without duration counts as finished.
  const float w = span > 0 ? float(now.TimeDifference(flareStart) / span) : 1.0f;
  // The half size grows from 0.7 to 1.3 times flareSize over the flare's life, passing flareSize
  // itself at w = 0.5.
  const float s = ((2 * w - 1) * 0.3f + 1) * flareSize;
  const double seconds = now.TimeDifference(CGameTime::ZERO);
  // The fraction of the second is taken in double before narrowing, because a float holding a
  // large time would lose it.
  const float phase = float(seconds - std::floor(seconds));
  if (!gNRAEffects.BeginBatch()) return false;
  Matrix* matrix = gNRAEffects.BatchMatrix();
  *matrix = renderMatrix;
  // Element 13 is the y translation, so a character's flare is lifted in world space whatever its
  // rotation.
  if (kind & OBJ_CHARACTER) matrix->m[13] += GetFlareHeight();
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  shader->SetBlendKind(1);
  shader->twoSided = 1;
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(flareTexture) : 0;
  }
  bool room = gNRAEffects.BeginElement(PRIMITIVE_QUADS);
  if (room) {
    gNRAEffects.Element()->indices = nullptr;  // the quads are a plain run of the batch
    static constexpr float kCorners[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    static constexpr float kCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < n && !gNRAEffects.Overflowed(); ++i) {
      const float* p = model->vertices[size_t(i)].position;
      // A sine wave of 0.15 runs once over the vertex order and once a second, on top of the
      // rising w. At w = 0.95 its peak would reach 1.1, hence the clamp.
      float alpha = w + 0.15f * std::sin(kTwoPi * (float(i) / float(n) + phase));
      alpha = std::clamp(alpha, 0.0f, 1.0f);
      for (int k = 0; k < 4; ++k) {
        gNRAEffects.SetColor(flareColor[0], flareColor[1], flareColor[2], flareColor[3] * alpha);
        gNRAEffects.SetTexCoord0(kCoords[k][0], kCoords[k][1]);
        gNRAEffects.AddPosition(p[0] + kCorners[k][0] * s, p[1] + kCorners[k][1] * s, p[2] + s);
      }
    }
    room = !gNRAEffects.Overflowed();
  }
  // The batch is closed even after an overflow, since BeginBatch succeeded.
  gNRAEffects.EndBatch();
  return room;
}

// ---- lights ----

void CMeshObject::GatherCharacterLights() {
  // Without scene settings the list keeps the ambient it was created with. GatherObjectLights
  // differs by starting from black.
  CLightList lights;
  if (gSceneMainFeel) lights.SetAmbient(&gSceneMainFeel->Scene_ambient_color.x);
  lights.CollectForTemplate(LitObject(this));
}

void CMeshObject::GatherObjectLights(bool dynamicOnly) {
  CLightList lights;
  const float black[4] = {0, 0, 0, 1};
  lights.SetAmbient(black);
  // dynamicOnly is passed as true for a set whose light map texture exists; DrawGeometry calls
  // without arguments and relies on the declared default.
  if (dynamicOnly) {
    lights.CollectForEffect(LitObject(this));
  } else {
    lights.CollectForTemplate(LitObject(this));
  }
}

// Nothing is collected, so the list holds no more than the scene ambient when it is applied.
void CMeshObject::ApplyLights() {
  CLightList lights;
  if (gSceneMainFeel) lights.SetAmbient(&gSceneMainFeel->Scene_ambient_color.x);
  lights.Apply();
}

// ---- the view modes ----

void CMeshObject::DrawModel(CMeshModel& model, eModelDraw operation, const sModelDrawArgs& args) {
  // Operations that need a light map or a light draw nothing when it is missing, so callers may
  // pass empty arguments. MODEL_DRAW_LIT_OR_LIGHTMAPPED is the exception and falls back to plain
  // lighting.
  switch (operation) {
    case MODEL_DRAW_WIREFRAME: model.DrawWireframe(); break;
    case MODEL_DRAW_LIT: model.DrawLit(); break;
    case MODEL_DRAW_LIT_PASSES: model.RenderLit(); break;
    case MODEL_DRAW_COLORED: model.RenderColored(args.colour, args.blendMode); break;
    case MODEL_DRAW_TEXTURED:
      if (args.lightmap) model.DrawTextured(args.lightmap->GLTexture);
      break;
    case MODEL_DRAW_LIGHTMAPPED:
      if (args.lightmap) model.DrawLightmapped(*args.lightmap);
      break;
    case MODEL_DRAW_LIT_OR_LIGHTMAPPED:
      if (args.lightmap) {
        model.DrawLitOrLightmapped(*args.lightmap);
      } else {
        model.DrawLit();
      }
      break;
    case MODEL_DRAW_TRIANGLES: model.DrawTriangles(); break;
    case MODEL_DRAW_BOX: model.DrawBoundingBox(); break;
    case MODEL_DRAW_HIERARCHY: model.DrawHierarchy(&currentPose); break;
    case MODEL_DRAW_NORMALS: model.DrawNormals(); break;
    case MODEL_DRAW_CENTER: model.DrawMarker(); break;
    case MODEL_DRAW_SHADOW_VOLUME:
      if (args.light) model.BuildShadowVolume(args.light, geometry.vertexData);
      break;
  }
}

void CMeshObject::DrawTileBox() {
  static constexpr float kCyan[4] = {0, 1, 1, 1};
  static constexpr float kWhite[4] = {1, 1, 1, 1};
  CBoundingBox box;
  // A character shows the form used in its collision tests, in cyan; other objects show the tiles
  // they occupy, in white.
  if (kind & OBJ_CHARACTER) {
    GetTileForm(box);
    SetColour(kCyan);
  } else {
    box = tileBox.ConvertToTileForm();
    SetColour(kWhite);
  }
  DrawBoundingBox(box);
}

void CMeshObject::DrawGeometry(int drawKind) {
  CMeshModel* model = GetCurrentMesh();
  if (!model) return;
  static constexpr float kWhite[4] = {1, 1, 1, 1};
  static constexpr float kRed[4] = {1, 0, 0, 1};
  static constexpr float kYellow[4] = {1, 1, 0, 1};
  // The light map goes with level 0 only; a coarser level is drawn without it.
  const CMeshLightmap* lightmap = lodIndex == 0 ? geometry.lightmap : nullptr;
  const bool characterOrItem = (kind & (OBJ_CHARACTER | OBJ_ITEM)) != 0;
  sModelDrawArgs plain;
  if (Rendering(&CRenderingFeel::Draw_object_center, 0) && drawKind != RENDER_PASS_GAME)
    DrawModel(*model, MODEL_DRAW_CENTER, plain);
  const bool gameView = drawKind == RENDER_PASS_GAME;
  // Forced wireframe turns the game view into view mode 0 and so goes past the game branch below.
  // gameView remembers where it came from, for the choice of colour.
  if (gameView && Rendering(&CRenderingFeel::Force_wireframe, 0)) drawKind = 0;

  if (drawKind == RENDER_PASS_GAME) {
    // While a blend is active the mesh is not drawn here, though its debug box still can be.
    if (!blend.IsActive()) {
      if (!characterOrItem) {
        GatherObjectLights();
        // A model with environment map shaders is drawn in lit passes and does not use the light
        // map.
        if (model->GetEnvMapShaderKinds()) {
          DrawModel(*model, MODEL_DRAW_LIT_PASSES, plain);
        } else {
          sModelDrawArgs args;
          args.lightmap = lightmap;
          DrawModel(*model, MODEL_DRAW_LIT_OR_LIGHTMAPPED, args);
        }
      } else {
        if (!scaleOnlyDrawing) GatherCharacterLights();
        DrawModel(*model, MODEL_DRAW_LIT_PASSES, plain);
        // The highlight is a second drawing of the same triangles in white, blended by
        // highlightAlpha. The blend mode goes back to 0 so that it does not leak into the next
        // drawing.
        if (highlight) {
          const float overlay[4] = {1, 1, 1, highlightAlpha};
          GLSetBlendMode(2);
          SetColour(overlay);
          DrawModel(*model, MODEL_DRAW_TRIANGLES, plain);
          GLSetBlendMode(0);
        }
      }
    }
    if (DebugSetting(&CGameDebugFeel::Display_bounding_boxes)) {
      SetColour(kYellow);
      DrawModel(*model, MODEL_DRAW_BOX, plain);
    }
    return;
  }
  switch (drawKind) {
    case RENDER_PASS_TILES:
      // The tile box is in world space; the drawing stands under the object's matrix.
      GLPushMatrix();
      GLMultMatrix(renderMatrix.InverseMatrix());
      DrawTileBox();
      GLPopMatrix();
      return;
    case 15: DrawModel(*model, MODEL_DRAW_HIERARCHY, plain); return;
    case 16:
    case 18: DrawModel(*model, MODEL_DRAW_TRIANGLES, plain); return;
    case 17: {
      CLightList lights;
      Vector light = lights.CollectForObject(LitObject(this), -10000.0f);
      // The volume is built in the space of the positions it reads: a set baked into world space
      // takes the light as gathered, any other set takes it into object space.
      const CVertexData* data = geometry.vertexData;
      const bool baked = data && data->positions && data->transformPositions;
      // Scene objects keep the light as gathered too, just like a baked set.
      if (!(kind & OBJ_SCENE) && !baked) light = renderMatrix.InverseMatrix() * light;
      const float l[4] = {light.x, light.y, light.z, light.w};
      sModelDrawArgs args;
      args.light = l;
      DrawModel(*model, MODEL_DRAW_SHADOW_VOLUME, args);
      return;
    }
    default: break;
  }
  if (drawKind < 0 || drawKind > 7) return;  // 8, 9, 12 to 14 and 19 draw nothing

  // The red collision drawing replaces the chosen view mode altogether; a selected object adds its
  // box.
  if (collidesWithOtherObject) {
    sModelDrawArgs args;
    args.colour = kRed;
    SetColour(kRed);
    DrawModel(*model, MODEL_DRAW_COLORED, args);
    if (isSelected) DrawModel(*model, MODEL_DRAW_BOX, plain);
    return;
  }
  float colour[4] = {1, 1, 1, 1};
  if (!isSelected) {
    const Vector outline = GetOutlineColor();
    colour[0] = outline.x;
    colour[1] = outline.y;
    colour[2] = outline.z;
    colour[3] = outline.w;
    // A model whose lightmapDistance exceeds the threshold is tinted green: an outline of (0.5,
    // 0.5, 0.5) becomes (0.5, 0.8, 0.5). Selected objects stay white.
    if (model->lightmapDistance > Rendering(&CRenderingFeel::Lightmapped_objects_threshold, 1.0f)) {
      colour[1] += 0.3f;
      colour[3] += 1;
    }
  }
  SetColour(colour);
  sModelDrawArgs args;
  args.colour = kWhite;
  args.lightmap = lightmap;
  const bool selected = isSelected != 0;
  switch (drawKind) {
    case 0:
      if (gameView && gSceneMainFeel) SetColour(&gSceneMainFeel->In_game_mesh_wireframe_color.x);
      DrawModel(*model, MODEL_DRAW_WIREFRAME, plain);
      break;
    case 1:
      if (selected) DrawModel(*model, MODEL_DRAW_BOX, plain);
      GatherCharacterLights();
      DrawModel(*model, MODEL_DRAW_LIT, plain);
      break;
    case 2:
    case 5:
      // Modes 2 and 5 light just the selected object and leave the others in wireframe.
      if (selected) {
        GatherCharacterLights();
        DrawModel(*model, drawKind == 2 ? MODEL_DRAW_LIT : MODEL_DRAW_LIT_PASSES, plain);
      } else {
        DrawModel(*model, MODEL_DRAW_WIREFRAME, plain);
      }
      break;
    case 3:
      GatherCharacterLights();
      if (selected) DrawModel(*model, MODEL_DRAW_BOX, plain);
      DrawModel(*model, MODEL_DRAW_COLORED, args);
      break;
    case 4:
      if (selected) DrawModel(*model, MODEL_DRAW_BOX, plain);
      GatherCharacterLights();
      DrawModel(*model, MODEL_DRAW_LIT_PASSES, plain);
      break;
    case 6:
    case 7:
      if (selected) DrawModel(*model, MODEL_DRAW_BOX, plain);
      // An object without a light map, or at a coarser level, shows nothing in modes 6 and 7
      // except its box when selected.
      if (lightmap)
        DrawModel(*model, drawKind == 6 ? MODEL_DRAW_TEXTURED : MODEL_DRAW_LIGHTMAPPED, args);
      break;
    default: break;
  }
  if (!selected && drawKind <= 6 && Rendering(&CRenderingFeel::Display_normals, 0))
    DrawModel(*model, MODEL_DRAW_NORMALS, plain);
  const CMeshTemplate* t = GetMeshTemplate();
  if (t && t->Is_tile && Rendering(&CRenderingFeel::Draw_tiled_bounding_box, 0)) {
    CBoundingBox box;
    GetMyBoundingBox(box);
    SetColour(kYellow);
    DrawBoundingBox(box);
  }
}

void CMeshObject::DrawShadow() {
  // Despite its name this draws debug aids alone: the world box, and a cross and sphere for
  // lights. With both settings off it draws nothing.
  static constexpr float kRed[4] = {1, 0, 0, 1};
  if (DebugSetting(&CGameDebugFeel::Display_bounding_boxes)) {
    GLColor4(1, 1, 1, 1);
    DrawBoundingBox(worldBox);
  }
  if (!DebugSetting(&CGameDebugFeel::Display_dynamic_lights) || !gObjectManager ||
      !gNRAEffects.IsAllocated()) {
    return;
  }
  for (CLightObject* l = gObjectManager->Lights.first; l; l = l->LightsNode.next) {
    const CDynamicLight& light = l->DynamicLight;
    if (!light.isEnabled) continue;
    Matrix at(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, light.position.x, light.position.y,
              light.position.z, 1);
    gNRAEffects.DrawAxisCross(1, kRed, at);
    // The sphere's radius is falloffEnd, so it marks how far the light is set to reach.
    gNRAEffects.DrawWireSphere(light.falloffEnd, kRed, at);
  }
}

void CMeshObject::BuildLightmaps() {
  CMeshTemplate* t = GetMeshTemplate();
  if (!t || t->Disable_lightmaps) return;
  for (int level = 0; level <= CMeshTemplate::kLodLevels; ++level) {
    if (level > 0 && !LodModel(*t, level)) continue;
    // GetCurrentMesh follows lodIndex, so the level is switched before the model is asked for. The
    // UV map is built before the light map is computed, and level 0 is restored at the end.
    SetLodIndex(level);
    CMeshModel* model = GetCurrentMesh();
    if (!model) continue;
    model->BuildUVMap();
    if (lightmaps[level]) lightmaps[level]->Compute(*this);
  }
  SetLodIndex(0);
}

// ---- queries ----

int CMeshObject::GetMeshTriangleCount() const {
  // The set's own triangles come first and the main model is the fallback. GetTriangleVertices
  // chooses by the same test, so indices from 0 up to this count fit it.
  if (geometry.vertexData && geometry.vertexData->indexGroups)
    return geometry.vertexData->GetTriangleCount();
  const CMeshTemplate* t = GetMeshTemplate();
  return t ? const_cast<CMeshTemplate*>(t)->GetMainModel()->TriangleCount() : 0;
}

int CMeshObject::GetTriangleVertices(int index, float out[9]) const {
  if (geometry.vertexData && geometry.vertexData->indexGroups) {
    if (index < 0 || index >= geometry.vertexData->GetTriangleCount()) return 0;
    geometry.vertexData->GetTriangle(index, out);
    return 1;
  }
  CMeshTemplate* t = GetMeshTemplate();
  return t && t->GetMainModel()->GetTriangleVertices(index, out) ? 1 : 0;
}

int CMeshObject::GetMaterialCount() const {
  CMeshTemplate* t = GetMeshTemplate();
  return t ? t->GetMainModel()->materialCount : 0;
}

namespace {

const CMeshMaterial* TriangleMaterial(const CMeshObject& o, int triangle) {
  CMeshTemplate* t = o.GetMeshTemplate();
  CMeshModel* model = t ? t->GetMainModel() : nullptr;
  // The range is checked here, so both material queries may pass any index. The main model is used
  // whatever level is being drawn.
  return model && triangle >= 0 && triangle < model->TriangleCount()
             ? model->FindTriangleMaterial(triangle)
             : nullptr;
}

int TextureMaterial(const CMeshMaterial& material) {
  const int slot = material.textureSlot;
  // -1 stands for a material without a usable texture slot. GetMeshTriangleMaterial passes it on,
  // so its -1 does not prove that the triangle is unknown.
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return -1;
  return gTextureManager->Slots[size_t(slot)].Material;
}

}  // namespace

int CMeshObject::GetMeshTriangleMaterial(int triangle) const {
  const CMeshMaterial* material = TriangleMaterial(*this, triangle);
  if (!material) {
    CConsole::print(1, "Unknown triangle! %d\n", triangle);
    return -1;
  }
  return TextureMaterial(*material);
}

uint8_t CMeshObject::GetTriangleGroundMaterial(int triangle) const {
  const CMeshMaterial* material = TriangleMaterial(*this, triangle);
  const int found = material ? TextureMaterial(*material) : -1;
  // Results that do not fit a byte become 0 instead of wrapping; 300 would otherwise turn into 44.
  // Hence 0 covers an unknown triangle as well as a real material 0.
  return found < 0 || found > 255 ? 0 : uint8_t(found);
}

int CMeshObject::GetTotalTextureSize() const {
  CMeshTemplate* t = GetMeshTemplate();
  if (!t || !gTextureManager) return 0;
  std::set<int32_t> counted;
  int64_t total = 0;
  for (const CMeshMaterial* m = t->GetMainModel()->materials; m; m = m->next) {
    const int slot = m->textureSlot;
    // A slot shared by several materials is counted once: insert reports false for a repeat.
    // Invalid slots are sorted out before they reach the set.
    if (slot < 0 || slot >= int(gTextureManager->Slots.size()) || !counted.insert(slot).second)
      continue;
    const CImage* image = gTextureManager->Slots[size_t(slot)].Image.get();
    total += image ? image->DataSize : 0;
  }
  // The sum is kept in 64 bits and capped, so 3 GB of textures yields 2147483647 rather than a
  // negative number.
  return int(std::min<int64_t>(total, INT32_MAX));
}
