// The world drawing pass: culling into the Visible list, the animation walk, the terrain, the
// objects, attacks, character extras and effects into the render queue, the shadow-volume
// darkening and the debug labels.
#include <cmath>
#include <cstdio>

#include "core/GlobalTimer.h"
#include "core/StatsTable.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/IndexList.h"
#include "render/VertexData.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/ObjectManager.h"

#include "world/objects/LensFlareObject.h"
#include "world/math/BoundingBox.h"
#include "world/objects/MeshObject.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"

namespace {

constexpr int kAimMarkerTexture = 8;  // the system texture of the precise aim marker
constexpr int kShadowVolumes = 3;     // Rendering Dynamic_shadows
constexpr float kLabelTextSize = 8;

enum eDisplayDescription : int {
  DESCRIPTION_DISABLED = 0,
  DESCRIPTION_SORT_DISTANCE = 1,
  DESCRIPTION_DISTANCE_TO_PLAYER = 2,
  DESCRIPTION_ALL_OBJECTS = 3,
  DESCRIPTION_CHARACTERS = 4,
  DESCRIPTION_DEBUG_STRING = 5,
};

// A Rendering setting, or its default without the settings (a section of its own would join the
// settings manager, so none is made here).
int32_t Rendering(int32_t CRenderingFeel::*field, int32_t fallback) {
  // The setting is chosen by a pointer to member, so one helper serves every int32_t field; the
  // fallback is used only while gRenderingFeel is null.
  return gRenderingFeel ? gRenderingFeel->*field : fallback;
}

// Mode 0 stands in when the debug settings are absent: TakesLabel then files nothing and
// GetLabelText returns false.
int DisplayDescription() { return gGameDebugFeel ? gGameDebugFeel->Display_description : 0; }

// These two passes share the sector lookup and the game's ambient colour, and neither gets the
// hierarchical boxes of DrawVisible.
bool IsGamePass(int pass) { return pass == RENDER_PASS_GAME || pass == RENDER_PASS_TILES; }

CGameTime Now() { return gGlobalTimer.GetTime(); }

float FrameStep() {
  // FrameElapsed is a pointer that may be null; the animation walk then gets a step of zero.
  return CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0.0f;
}

// The render queue's flush with the game time, timed under "Drawing".
void FlushTimed() {
  CObjectManager::StartStatRow(STAT_ROW_DRAWING);
  gRenderQueue.Flush(float(Seconds(Now())));
  CObjectManager::StopStatRow(STAT_ROW_DRAWING);
}

Vector WorldBoxCentre(const CBaseObject& object) {
  CBoundingBox box;
  object.GetMyBoundingBox(box);
  return object.renderMatrix * Vector(box.GetCenter());
}

// Where the render queue measures a mesh's drawing from, in world space, and whether that point
// was given in world space (its distances then count a thousandth): its first shader's sort point,
// placed as the queue places it. A mesh without drawing is measured from its box's centre.
Vector MeshSortPoint(const CBaseObject& object, bool& worldSpace) {
  // An object that is not a CMeshObject gives null here and falls back to the box's centre, just
  // like a mesh without a shader chain.
  const auto* mesh = dynamic_cast<const CMeshObject*>(&object);
  const CRenderShader* shader = mesh ? mesh->geometry.mainChain : nullptr;
  worldSpace = false;
  if (!shader) return WorldBoxCentre(object);
  const sDepthSortPoint point = shader->SortPoint();
  worldSpace = point.worldSpace != 0;
  const CVertexData* data = shader->elements ? shader->elements->vertexData : nullptr;
  Vector at(point.x, point.y, point.z, 1);
  // Only a point in the object's own space goes through the render matrix. With transformPositions
  // set the point is used as it stands, but worldSpace stays false, so its distance is not scaled
  // down.
  if (!worldSpace && !(data && data->transformPositions)) at = object.renderMatrix * at;
  return at;
}

float Distance(const Vector& a, const Vector& b) {
  return CVector3(a.x - b.x, a.y - b.y, a.z - b.z).length();
}

}  // namespace

void CObjectManager::RenderPass(int pass, int flags) {
  // Stereo applies to the game pass alone. Each eye gets a full DrawWorld, so the visible list and
  // the labels are built anew for each one.
  if (!Rendering(&CRenderingFeel::Gameview_glasses_support, 0) || pass != RENDER_PASS_GAME) {
    DrawWorld(pass, flags);
    return;
  }
  GLSetStereoEye(1);
  DrawWorld(pass, flags);
  GLSetStereoEye(2);
  DrawWorld(pass, flags);
  // Eye 0 ends the pair, so that later drawing is not left on the second eye.
  GLSetStereoEye(0);
}

// Runs one pass from start to end: the pass's own drawing, the ambient light, the sectored or
// unsectored walk, the overlays, then the shadow quad and the labels. The free space map and
// schematic passes draw only their own view and skip the scene, yet still reach the label reset at
// the end.
void CObjectManager::DrawWorld(int pass, int flags) {
  if (!DrawingEnabled) return;
  // Taken before anything is drawn, so the comparison near the end tells whether this call drew
  // any shadow volume, whatever earlier passes added to the counter.
  const uint32_t stencilDrawsBefore = gRenderQueue.StencilDraws();
  bool drawScene = true;
  switch (pass) {
    case RENDER_PASS_FREE_SPACE_MAP:
      if (FreeSpaceMap) FreeSpaceMap->DebugDraw(RENDER_PASS_FREE_SPACE_MAP);
      drawScene = false;
      break;
    case RENDER_PASS_SCHEMATIC:
      if (Scene) Scene->DrawSchematic();
      drawScene = false;
      break;
    case RENDER_PASS_GAME:
      if (Scene) Scene->Draw(RENDER_PASS_GAME);
      UpdateTargetMarker();
      break;
    case RENDER_PASS_TILES:
      if (FreeSpaceMap) FreeSpaceMap->DebugDraw(RENDER_PASS_TILES);
      break;
    default:
      break;
  }
  if (drawScene) {
    if (pass == RENDER_PASS_GAME) DrawAimMarker();
    // This dim grey holds only without scene settings; otherwise the game passes and the other
    // passes each take their own colour.
    Vector ambient(0.2f, 0.2f, 0.2f, 1);
    if (gSceneMainFeel)
      ambient = IsGamePass(pass) ? gSceneMainFeel->Game_ambient_color
                                 : gSceneMainFeel->Scene_ambient_color;
    if (Scene) Scene->ApplyLighting(ambient);

    // The sector stays null outside the game passes, without sectors or a camera, or when no
    // sector contains the camera; each of these cases leads to the unsectored path.
    CSector* sector = nullptr;
    if (IsGamePass(pass) && Sectors && gMainCamera)
      sector = Sectors->FindContaining(CVector3(gMainCamera->GetPosition()));
    bool sectorBoxes = true;
    if (sector) {
      DrawSectoredPass(sector, pass, flags);
    } else {
      DrawUnsectoredPass(pass, flags);
      sectorBoxes = !IsGamePass(pass);  // the unsectored game passes end with the shadows
    }
    if (sectorBoxes) {
      if (pass != RENDER_PASS_FREE_SPACE_MAP && (flags & DRAW_TERRAIN_OVERLAY) && Terrain) {
        // In GL selection mode the terrain is then reported under name 0 instead of the name
        // loaded last.
        GLLoadName(0);
        Terrain->DrawBlocks(RENDER_PASS_TERRAIN_OVERLAY);
      }
      // The game pass obeys the rendering setting and ignores the flag; other passes need the flag
      // and a game that is not running.
      const bool boxes = pass == RENDER_PASS_GAME
                             ? Rendering(&CRenderingFeel::Draw_compiled_sector_box, 0) != 0
                             : (flags & DRAW_SECTOR_BOXES) && !GameRunning;
      if (boxes && Sectors) Sectors->DrawPortals();
    }
  }
  // The quad darkens where the volumes left a count in the stencil buffer: with no volume drawn
  // the buffer is clear from the frame's start and the quad would change no pixel.
  if (pass == RENDER_PASS_GAME && Rendering(&CRenderingFeel::Dynamic_shadows, 1) == kShadowVolumes &&
      gRenderQueue.StencilDraws() != stencilDrawsBefore) {
    DrawShadowVolumeQuad();
  }
  // The labels come after the darkening quad, so their text is not darkened with the scene.
  if (Labels.count && pass == RENDER_PASS_GAME) DrawLabels();
  Labels.count = 0;  // the room stays for the next frame
}

// Draws the scene as seen from the camera's sector. The flags act only on the collecting; the
// later steps work from what was collected. Attacks, extras and effects must come before the
// flush, and the element passes after it.
void CObjectManager::DrawSectoredPass(CSector* sector, int pass, int flags) {
  ClearVisibleList();
  sector->CollectThroughPortals(pass, flags);
  const CGameTime now = Now();
  // Animation runs before the drawing, so that the objects are drawn in this frame's pose.
  AnimateAll(now.Value, FrameStep());
  if (Terrain) Terrain->UpdateWaveTable(float(Seconds(now)));
  // The walk labels what it draws straight into the manager's array.
  ReserveLabels();
  // The array is lent through a static pointer for the length of the walk only. Setting it back to
  // null keeps drawing outside the walk from filing labels here.
  CSector::LabelArray = &Labels;
  sector->DrawThroughPortals();
  CSector::LabelArray = nullptr;
  DrawDynamicParts();
  FlushTimed();
  DrawElementPasses();
  if (pass == RENDER_PASS_GAME) QueueLensFlares();
}

// Culls through the terrain and then splits three ways: the game pass animates and goes through
// DrawGamePass, the tiles pass draws stage 0 and flushes, and every other pass picks terrain and
// objects by its flags.
void CObjectManager::DrawUnsectoredPass(int pass, int flags) {
  ClearVisibleList();
  if (Terrain) {
    // The view stays put while the boxes are tested: it is read once, not once a box.
    Matrix view;
    // The call hands back the matrix held before, which is restored straight after the cull. The
    // held pointer may refer to the local view, so it must not outlive this block.
    const Matrix* held = HoldViewVolumeModelview(&ViewVolumeModelview(view));
    Terrain->CollectVisibleObjects(pass, flags);
    HoldViewVolumeModelview(held);
  }
  if (flags & DRAW_ONLY_PLAIN_MESHES) {
    for (CBaseObject* o = Visible.first; o;) {
      // The next node is read first, because removing the object unlinks it from the list being
      // walked.
      CBaseObject* following = o->VisibleNode.next;
      // The whole kind is compared, not one bit: an object with the mesh bit and any other bit set
      // is removed too.
      if (o->kind != OBJ_MESH) RemoveObjectFromVisibleList(o);
      o = following;
    }
  }
  if (pass == RENDER_PASS_GAME) {
    const CGameTime now = Now();
    AnimateAll(now.Value, FrameStep());
    if (Terrain) Terrain->UpdateWaveTable(float(Seconds(now)));
    DrawGamePass(RENDER_PASS_GAME, flags);
  } else if (pass == RENDER_PASS_TILES) {
    DrawVisible(0, RENDER_PASS_TILES, flags);
    gRenderQueue.Flush(float(Seconds(Now())));
  } else {
    if ((flags & DRAW_TERRAIN) && Terrain) {
      GLLoadName(0);
      Terrain->DrawBlocks(pass);
    }
    if (flags & DRAW_OBJECTS) {
      // The stages run in the order 0, 2, 1, between the two terrain draws; DrawObjectsPass keeps
      // the same order.
      DrawVisible(0, pass, flags);
      DrawVisible(2, pass, flags);
      DrawVisible(1, pass, flags);
    }
    if ((flags & DRAW_TERRAIN) && pass != RENDER_PASS_FREE_SPACE_MAP && Terrain) {
      GLLoadName(0);
      Terrain->DrawBlocksArrays(pass);
    }
  }
}

void CObjectManager::AnimateAll(int64_t now, float step) {
  StartStatRow(STAT_ROW_CA_ANIMATIONS);
  for (CBaseObject* o = Animated.first; o;) {
    // Reading the next node first lets an object leave the Animated list during its own Animate;
    // it must not unlink the one that follows.
    CBaseObject* following = o->AnimatedNode.next;
    o->Animate(now, step, 1);
    o = following;
  }
  StopStatRow(STAT_ROW_CA_ANIMATIONS);
}

// Walks the Visible list for one stage: an optional box, then Render and a label unless a flag or
// the draw filter hides the object. The box is drawn even for an object that is then skipped.
void CObjectManager::DrawVisible(int stage, int pass, int flags) {
  // Limited to stage 0, so a pass that walks stages 0, 2 and 1 draws each box once.
  const bool boxes = stage == 0 && !IsGamePass(pass) &&
                     Rendering(&CRenderingFeel::Draw_hierarchical_bounding_boxes, 0);
  const bool hidden = (gRenderDrawFilter & DRAW_FILTER_OBJECTS) != 0;
  for (CBaseObject* o = Visible.first; o;) {
    CBaseObject* following = o->VisibleNode.next;
    if (boxes) {
      CBoundingBox box;
      o->GetChildrenBox(box, 0, 0);
      GLPushMatrix();
      GLMultMatrix(o->renderMatrix);
      DrawBoxGizmo(Vector(box.min), Vector(box.max));
      GLPopMatrix();
    }
    // Test boxes and lights are matched by a bit, plain meshes by the whole kind, so a character
    // that also has the mesh bit is still drawn under DRAW_SKIP_PLAIN_MESHES.
    const bool skipped = ((o->kind & OBJ_TEST_BOX) && (flags & DRAW_SKIP_TEST_BOXES)) ||
                         ((o->kind & OBJ_LIGHT) && (flags & DRAW_SKIP_LIGHTS)) ||
                         (o->kind == OBJ_MESH && (flags & DRAW_SKIP_PLAIN_MESHES)) || hidden;
    if (!skipped) {
      o->Render(pass, stage);
      // Filing happens once per stage walked. Only the game pass shows labels, and it walks stage
      // 0 alone, so no object is labelled twice through here.
      if (TakesLabel(*o)) AddLabel(o);
    }
    o = following;
  }
}

// "Sort distance" files every drawn object, as the other distance and "All objects" modes do,
// and its text shows for the meshes alone; the sector walk files by the same rule, so a sectored
// scene shows the sort distances as an open one does.
bool CObjectManager::TakesLabel(const CBaseObject& object) {
  switch (DisplayDescription()) {
    case DESCRIPTION_SORT_DISTANCE:
    case DESCRIPTION_DISTANCE_TO_PLAYER:
    case DESCRIPTION_ALL_OBJECTS:
      return true;
    case DESCRIPTION_CHARACTERS:
      return (object.kind & OBJ_CHARACTER) != 0;
    case DESCRIPTION_DEBUG_STRING:
      return !object.debugText.empty();
    default:
      return false;
  }
}

void CObjectManager::ReserveLabels() {
  // DrawWorld resets the count but keeps the capacity, so later frames find the room and skip
  // this.
  if (Labels.capacity == 0) {
    Labels.Grow(kLabelRoom);
    Labels.count = 0;
  }
}

void CObjectManager::AddLabel(CBaseObject* object) {
  ReserveLabels();
  Labels.Add(object, true);
}

void CObjectManager::DrawAttacks(int stage) {
  for (CCombatEffect* a = Attacks.first; a;) {
    CCombatEffect* following = a->AttacksNode.next;
    a->DrawElements(stage);
    a = following;
  }
}

void CObjectManager::DrawEffects(int stage) {
  for (CCombatEffect* e = Effects.first; e;) {
    CCombatEffect* following = e->EffectsNode.next;
    e->DrawElements(stage);
    e = following;
  }
}

// A second walk over the same two lists, attacks before effects; every caller runs it after the
// render queue's flush.
void CObjectManager::DrawElementPasses() {
  for (CCombatEffect* a = Attacks.first; a;) {
    CCombatEffect* following = a->AttacksNode.next;
    a->DrawElementPasses();
    a = following;
  }
  for (CCombatEffect* e = Effects.first; e;) {
    CCombatEffect* following = e->EffectsNode.next;
    e->DrawElementPasses();
    e = following;
  }
}

// The pointer check stands first in the condition because reading Hidden needs a live object. The
// visible-list check keeps a flare that was already rendered from being rendered twice.
void CObjectManager::QueueLensFlares() {
  // A flare the cull took has queued itself in its Render already. The list holds every flare of
  // the program, so only this world's live ones are asked.
  for (CLensFlareObject* flare : CLensFlareObject::Existing())
    if (IsObjectPointerValid(flare) && !flare->Hidden && !IsOnVisibleList(flare))
      flare->Render(RENDER_PASS_GAME, 0);
}

void CObjectManager::DrawCharacterExtras(int stage) {
  // The hook is optional; without it no extras are drawn.
  if (gCharacterHooks.drawCharacterExtras) gCharacterHooks.drawCharacterExtras(*this, stage);
}

void CObjectManager::PrepareVisible(uint32_t kindMask, int pass) {
  // One shared bit with the mask is enough. Unlike the other walks, this one reads the next node
  // after the call, so DrawTransformed must not take the object off the Visible list.
  for (CBaseObject* o = Visible.first; o; o = o->VisibleNode.next)
    if (o->kind & kindMask) o->DrawTransformed(pass);
}

void CObjectManager::DrawDynamicParts() {
  DrawAttacks(0);
  DrawCharacterExtras(0);
  DrawEffects(0);
}

// Fills the queue with terrain, objects and dynamic parts, then flushes it once. For a pass other
// than the game pass only stage 0 and the flush remain.
void CObjectManager::DrawGamePass(int pass, int flags) {
  if (pass == RENDER_PASS_GAME && Terrain) {
    Terrain->DrawBlocks(RENDER_PASS_GAME);
    if (Rendering(&CRenderingFeel::Render_water, 1)) Terrain->DrawBlocksArrays(10);
  }
  DrawVisible(0, pass, flags);
  if (pass == RENDER_PASS_GAME) DrawDynamicParts();
  FlushTimed();
  if (pass == RENDER_PASS_GAME) {
    DrawElementPasses();
    QueueLensFlares();
  }
}

// The objects' share of a pass, without terrain. The game pass needs stage 0 only, as its dynamic
// parts and element passes follow; other passes walk all three stages and do not flush here.
void CObjectManager::DrawObjectsPass(int pass, int flags) {
  if (!(flags & DRAW_OBJECTS)) return;
  DrawVisible(0, pass, flags);
  if (pass == RENDER_PASS_GAME) {
    DrawDynamicParts();
    FlushTimed();
    DrawElementPasses();
    QueueLensFlares();
  } else {
    DrawVisible(2, pass, flags);
    DrawVisible(1, pass, flags);
  }
}

void CObjectManager::DrawAimMarker() {
  if (!Targetter.validTarget || !gGameDebugFeel ||
      !gGameDebugFeel->Display_precise_manual_targetter) {
    return;
  }
  // When no batch can be opened the marker is left out. Once it is open, EndBatch must run even if
  // BeginElement fails, which is why it stands outside that block.
  if (!gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = Targetter.tmatrix;
  CRenderShader* shader = gNRAEffects.Shader();
  if (CRenderShaderStages* stage = gNRAEffects.Stager())
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(kAimMarkerTexture) : 0;
  const float white[4] = {1, 1, 1, 1};
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(white);
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    // Each row is x, y, u, v: the second puts texture corner (1, 0) at position (1, -1, 0). The
    // square spans two units and the target's matrix places it in the world.
    const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    for (const auto& c : corners) {
      gNRAEffects.SetTexCoord0(c[2], c[3]);
      gNRAEffects.AddPosition(c[0], c[1], 0);
    }
    gNRAEffects.AddSequentialIndices(4);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}

void CObjectManager::DrawShadowVolumeQuad() {
  // The saved groups cover the state changed directly below: the enables, depth mask, stencil
  // function, blending and current colour. GLPopAttrib then restores them all.
  GLPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
               GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  GLDepthMask(false);
  GLDisable(GL_TEXTURE_2D);
  GLDisable(GL_LIGHTING);
  GLDisable(GL_FOG);
  GLDisable(GL_ALPHA_TEST);
  GLEnable(GL_STENCIL_TEST);
  // Passes wherever the stencil count is not zero, with all bits compared. The three GL_KEEP
  // operations leave the counts as they were.
  GLStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
  GLStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  GLEnable(GL_BLEND);
  GLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The 2D area is one unit each way, so the quad from (0, 0) to (1, 1) covers the whole view at
  // any resolution.
  GLSet2DMode(true, 1, 1);
  // The alpha is the strength of the darkening: with the default black at 0.25 a pixel keeps three
  // quarters of its value, so 200 becomes 150.
  const Vector colour = gRenderingFeel ? gRenderingFeel->SV_shadow_color : Vector(0, 0, 0, 0.25f);
  GLColor4(colour.x, colour.y, colour.z, colour.w);
  GLBegin(GL_QUADS);
  GLVertex2(0, 0);
  GLVertex2(0, 1);
  GLVertex2(1, 1);
  GLVertex2(1, 0);
  GLEnd();
  GLSet2DMode(false, 1, 1);
  GLPopAttrib();
}

// Writes the label for the current description mode. On false the buffer is left unwritten and the
// caller must not draw it.
bool CObjectManager::GetLabelText(const CBaseObject* object, char* text, int size) const {
  if (!object || !text || size <= 0) return false;
  switch (DisplayDescription()) {
    case DESCRIPTION_DISTANCE_TO_PLAYER: {
      const CBaseObject* player = PlayerCharacters.first;
      // Row 3 of the render matrix holds the position; without a player character the distance is
      // measured from the origin.
      const Vector from = player ? player->renderMatrix[3] : Vector(0, 0, 0, 1);
      const float d = Distance(from, object->renderMatrix[3]);
      // The cap keeps the conversion to int in range, and a distance that is not a number also
      // ends up there. Ten units make one metre: 1234.5 is cut to 1234 and shown as "123.4m".
      const int units = d < 2.0e9f ? int(d) : 2000000000;
      std::snprintf(text, size_t(size), "%d.%dm", units / 10, units % 10);
      return true;
    }
    case DESCRIPTION_SORT_DISTANCE: {
      if (!(object->kind & OBJ_MESH) || !gMainCamera) return false;
      bool worldSpace = false;
      const Vector at = MeshSortPoint(*object, worldSpace);
      float d = Distance(gMainCamera->GetPosition(), at);
      // The scaling matches the queue's measure for world-space points: a distance of 2500 is
      // shown as "2.50".
      if (worldSpace) d *= 0.001f;
      std::snprintf(text, size_t(size), "%.2f", d);
      return true;
    }
    case DESCRIPTION_ALL_OBJECTS:
    case DESCRIPTION_CHARACTERS:
    case DESCRIPTION_DEBUG_STRING:
      // The debug string is passed as an argument, not as the format, so a percent sign in it is
      // printed as it stands.
      std::snprintf(text, size_t(size), "%s", object->GetDebugString());
      return true;
    default:
      return false;
  }
}

// Draws the filed labels as flat text at each object's projected box centre. Without a camera
// nothing is drawn, and DrawWorld still empties the list.
void CObjectManager::DrawLabels() {
  if (!gMainCamera) return;
  const int width = gMainCamera->width, height = gMainCamera->height;
  GLDepthMask(false);
  GLSet2DMode(true, width, height);
  GLColor4(1, 1, 1, 1);
  for (int i = 0; i < Labels.count; ++i) {
    const CBaseObject* o = Labels.data[i];
    // Longer text is cut to 127 characters, since snprintf keeps to the given size and ends the
    // string.
    char text[128];
    CVector2 screen(0, 0);
    if (!GetLabelText(o, text, int(sizeof text))) continue;
    if (!ProjectToScreen(WorldBoxCentre(*o), screen)) continue;
    // The projected point is a fraction of the screen, scaled here to the camera's size: 0.5 on a
    // width of 1280 gives 640.
    DrawDebugText(text, screen.x * float(width), screen.y * float(height), 0, kLabelTextSize,
                  float(width));
  }
  GLSet2DMode(false, width, height);
  GLDepthMask(true);
}
