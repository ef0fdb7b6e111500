// The object's switches and the lists they move it between, its class words, its blending, its
// visibility tests and drawing entry points.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Console.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "terrain/Terrain.h"
#include "world/objects/BaseObject.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"

namespace {

const Vector kSelectedColor{1, 1, 1, 1};

bool LayerFrozen(const CBaseObject& o) {
  return gObjectManager && gObjectManager->IsLayerFrozen(o.Layer);
}
bool LayerHidden(const CBaseObject& o) {
  return gObjectManager && gObjectManager->IsLayerHidden(o.Layer);
}

// Assigning a default-made value resets all members at once, including ones added later.
void ResetFade(sObjectFade& fade) { fade = sObjectFade(); }

// The words of a class text: blanks and ";" separate them.
std::vector<std::string> ClassWords(const char* text) {
  std::vector<std::string> words;
  if (!text) return words;
  std::string word;
  // The loop also handles the closing zero, so a last word without a separator is kept. Repeated
  // separators give no empty words: " Guard;;Elite " yields "Guard" and "Elite". TestClass and
  // ModifyClass rely on this when they look at a word's first character.
  for (const char* c = text;; ++c) {
    if (*c == '\0' || *c == ' ' || *c == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

bool HasWord(const std::vector<std::string>& words, const std::string& word) {
  for (const std::string& w : words)
    if (w == word) return true;
  return false;
}

}  // namespace

int64_t CBaseObject::GetGameTicks() {
  // Falls back to the global event manager, so there is a game time even without an object
  // manager.
  const CTimedEventManager* events =
      gObjectManager && gObjectManager->TimedEvents ? gObjectManager->TimedEvents
                                                    : &gTimedEventManager;
  return events->GetFrameTime().Value;
}

void CBaseObject::UpdateProperties() {
  // Sets a firm end first, because the loop over the name below runs until it meets a zero.
  Name[kNameLength] = '\0';
  if (gObjectManager && gObjectManager->GetLayerCount() > 0) {
    // With three layers the layer is held to 0 through 2. Without layers it is left alone, as
    // there is no last one to hold it to.
    const int last = gObjectManager->GetLayerCount() - 1;
    if (Layer < 0) Layer = 0;
    if (Layer > last) Layer = last;
  }
  if (!isSelected && Template) displayColor = Template->Wireframe_color;
  if (Frozen || LayerFrozen(*this)) Select(2);
  // Blanks, dots and question marks are replaced in place, so the length stays the same: "Old
  // door.1" becomes "Old_door_1".
  for (char* c = Name; *c; ++c)
    if (*c == ' ' || *c == '.' || *c == '?') *c = '_';
  Rotation.x = WrapDegrees(Rotation.x);
  Rotation.y = WrapDegrees(Rotation.y);
  Rotation.z = WrapDegrees(Rotation.z);
}

// The low three bits are the action: 1 selects, 2 deselects, 4 toggles. Adding 8 applies it to the
// whole subtree. With another action only the display colour is set again.
void CBaseObject::Select(int mode) {
  const int subtree = mode & 8;
  switch (mode & 7) {
    case 1:
      // A frozen object, one on a frozen layer or a group member cannot be selected; asking for it
      // leaves it deselected. Its children are still asked when the subtree is wanted.
      isSelected = !(Frozen || LayerFrozen(*this) || groupMember);
      if (subtree)
        for (CBaseObject* child = objfirst; child; child = child->next) child->Select(9);
      break;
    case 2:
      isSelected = 0;
      if (subtree)
        for (CBaseObject* child = objfirst; child; child = child->next) child->Select(10);
      break;
    case 4:
      // The toggle is decided once, by this object, and the subtree follows it. Mode 12 on a
      // selected object becomes 10, so its children are all deselected instead of each switching
      // its own state.
      Select((isSelected ? 2 : 1) | subtree);
      return;
    default:
      break;
  }
  if (isSelected) {
    displayColor = kSelectedColor;
  } else if (Template) {
    displayColor = Template->Wireframe_color;
  }
}

// Freezing also deselects, since a frozen object may not be selected. Unfreezing does not bring
// the selection back.
void CBaseObject::Freeze(bool flag) {
  Frozen = flag ? 1 : 0;
  if (flag) Select(2);
}

void CBaseObject::Hide(bool flag, bool subtree) {
  Hidden = flag ? 1 : 0;
  if (flag) Select(2);
  if (!LayerHidden(*this)) Select(2);
  // The whole subtree gets the same flag, so showing it again also shows children that had been
  // hidden on their own.
  if (subtree)
    for (CBaseObject* child = objfirst; child; child = child->next) child->Hide(flag, subtree);
}

void CBaseObject::Enable(bool flag, bool subtree) {
  enabled = flag ? 1 : 0;
  if (subtree)
    for (CBaseObject* child = objfirst; child; child = child->next) child->Enable(flag, true);
}

// Disabling answers whether the object was on the update list; enabling answers true. The object's
// own script event comes after those of its children.
bool CBaseObject::TotalDisable(bool flag, bool subtree) {
  CObjectManager* manager = gObjectManager;
  bool answer = true;
  if (flag) {
    if (soundStub) gSoundEngine.DeleteStub(soundStub);
    soundStub = nullptr;
    // The list must be asked before the object is taken off it, or the answer would always be
    // false.
    answer = manager && manager->IsOnUpdateList(this);
    if (manager) manager->RemoveObjectFromUpdateList(this);
  } else if (manager && NeedsUpdate()) {
    manager->AddObjectToUpdateList(this);
  }
  if (subtree && objfirst) {
    // The children's script events may delete any object: each child is asked for only while it
    // is still alive and ours, and this object's own event only while it lives.
    struct sHeld {
      CBaseObject* object;
      uint64_t stamp;
    };
    std::vector<sHeld> children;
    // The children are copied with their stamps before an event runs, because events can change
    // the sibling links that the loop would follow. The stamp tells a child that still lives from
    // a new object at the same address.
    for (CBaseObject* child = objfirst; child; child = child->next)
      children.push_back({child, manager ? manager->Registry.GetStamp(child) : 0});
    const uint64_t ownStamp = manager ? manager->Registry.GetStamp(this) : 0;
    for (const sHeld& held : children) {
      // Must come before the belongsTo test, which reads the child's memory.
      if (manager && !manager->Registry.IsAlive(held.object, held.stamp)) continue;
      if (held.object->belongsTo != this) continue;
      held.object->TotalDisable(flag, true);
      // From here on members may not be touched if the object is gone; answer is a local and can
      // still be returned.
      if (manager && !manager->Registry.IsAlive(this, ownStamp)) return answer;
    }
  }
  if (manager && manager->ScriptHost)
    manager->ScriptHost->CallMethod(this, flag ? "OnTotalDisable" : "OnTotalEnable");
  return answer;
}

void CBaseObject::SetUsabilityFlag(int value) {
  if (value < 0 || value > 2) {
    CConsole::print(1, "%s: usability %d is none of 0 (template default), 1 (false), 2 (true)",
                    Name, value);
    return;
  }
  // Both states are taken before the value changes, so that the object joins or leaves a list only
  // when its state really turns. Going from 0 to 1 under a usable template takes it off the usable
  // list, and off the update list too unless a class or a targetable template still needs it
  // there.
  const bool wasUsable = IsUsable();
  const bool neededUpdate = NeedsUpdate();
  Object_usable = value;
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  const bool usable = IsUsable();
  if (usable && !wasUsable) manager->AddObjectToUsableList(this);
  if (!usable && wasUsable) manager->RemoveObjectFromUsableList(this);
  const bool needsUpdate = NeedsUpdate();
  if (needsUpdate && !neededUpdate) manager->AddObjectToUpdateList(this);
  if (!needsUpdate && neededUpdate) manager->RemoveObjectFromUpdateList(this);
}

bool CBaseObject::IsUsable() const {
  // The two scales differ: on the object 2 means yes and 1 means no, while on the template 1 means
  // yes. Only a 0 on the object lets the template decide.
  return Object_usable == 2 || (Object_usable == 0 && Template && Template->Object_usable == 1);
}

bool CBaseObject::IsMovable() const {
  if (kind & OBJ_ITEM) return true;
  if (Object_movable == 2 || (Object_movable == 0 && Template && Template->Object_movable == 1))
    return true;
  // An object that is not movable itself still counts as movable when one of its parents is. The
  // climb stops below the root.
  return belongsTo && !(belongsTo->kind & OBJ_SCENE) && belongsTo->IsMovable();
}

// Objects with class words, a script class, a targetable template or usability belong on the
// update list. Usability counts here, which is why SetUsabilityFlag compares this answer as well.
bool CBaseObject::NeedsUpdate() const {
  if (Template && (!Template->Object_class.empty() || !Template->LUA_class.empty() ||
                   Template->Object_targetable))
    return true;
  return !Object_class_modifier.empty() || !CurrentClass.empty() || IsUsable();
}

// Status -3 only puts the object back on the update list, and 0 starts it in the game; other
// values do nothing. A transferred object keeps its blending, fade and class words, while its
// nesting state is cleared in either case.
void CBaseObject::OnStatus(int64_t time, int status, int transferred) {
  CObjectManager* manager = gObjectManager;
  if (status == -3) {
    if (manager && NeedsUpdate()) manager->AddObjectToUpdateList(this);
    return;
  }
  if (status != 0) return;
  std::memset(nestingBusy, 0, sizeof nestingBusy);
  std::memset(nestingVisit, 0, sizeof nestingVisit);
  std::memset(nestingStart, 0, sizeof nestingStart);
  if (!transferred) {
    blend.channels[0].active = 0;
    blend.channels[1].active = 0;
    ResetFade(fade);
    if (manager && IsUsable()) manager->AddObjectToUsableList(this);
    if (manager && Template && Template->Object_targetable)
      manager->AddObjectToTargetableList(this);
    CurrentClass.clear();
    // The template's words are the base and the object's modifier is applied to them. A template
    // class "Door" with the modifier "+Locked -Door" ends as " Locked ".
    if (Template && !Template->Object_class.empty())
      CurrentClass = " " + Template->Object_class + " ";
    ModifyClass(Object_class_modifier.c_str());
  }
  // The script is called last, when the lists and class words are already set up for it.
  if (manager && manager->ScriptHost) {
    if (transferred) {
      manager->ScriptHost->CallMethodNumber(this, "GameStart", 1);
    } else {
      manager->ScriptHost->CallMethod(this, "GameStart");
    }
  }
}

// Puts the object on the usable and targetable lists according to its present state, without
// rebuilding its class words. A flight is resumed first and only then entered on the fliers list.
// Without a manager only the fade is reset.
void CBaseObject::ResetForActivation() {
  ResetFade(fade);
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  if (IsUsable()) manager->AddObjectToUsableList(this);
  if (Template && Template->Object_targetable) manager->AddObjectToTargetableList(this);
  if (flight) {
    flight->ResumeAfterLoad(this);
    manager->AddObjectToFliersList(this);
  }
}

void CBaseObject::RemoveFromScene() {
  CObjectManager* manager = gObjectManager;
  if (manager) {
    // The object leaves the fliers list before its flight is deleted, so that the list never holds
    // a flier without a flight.
    manager->RemoveObjectFromFliersList(this);
    manager->RemoveObjectFromNoticeableList(this);
  }
  delete flight;
  flight = nullptr;
  if (manager) LeaveWorldLists(*manager);
}

void CBaseObject::LeaveWorldLists(CObjectManager& manager) {
  // The terrain blocks are left alone while BeginGameRunning is set; the lists below are cleared
  // of the object in either case.
  if (!manager.BeginGameRunning && manager.Terrain) manager.Terrain->RemoveObjectFromBlocks(this);
  manager.RemoveObjectFromVisibleList(this);
  manager.RemoveObjectFromUsableList(this);
  manager.RemoveObjectFromTargetableList(this);
  manager.RemoveObjectFromUpdateList(this);
  manager.RemoveObjectFromAnimatedList(this);
  manager.RemoveObjectFromTemporaryList(this);
}

// ---------------------------------------------------------------------------------------------
// Visibility and drawing

namespace {

// The squared distance from the main camera to the centre of the box under the world matrix.
void StoreCameraDistance(CBaseObject& o, const CBoundingBox& box) {
  // Without a camera the distance stored last stays in place.
  if (!gMainCamera) return;
  const Vector centre = o.renderMatrix * Vector(box.GetCenter());
  const float dx = centre.x - gMainCamera->camPosition[0];
  const float dy = centre.y - gMainCamera->camPosition[1];
  const float dz = centre.z - gMainCamera->camPosition[2];
  o.cameraDistance = dx * dx + dy * dy + dz * dz;
}

}  // namespace

bool CBaseObject::IsVisible(int pass, int options) {
  // These tests need no box and come first. Always_visible does not override them; it only skips
  // the box test below.
  if (pass == RENDER_PASS_TILES || Optimized == 1 || Hidden || LayerHidden(*this) || fade.mode)
    return false;
  CBoundingBox box;
  GetMyBoundingBox(box);
  if (!Always_visible && !box.IsVisible(renderMatrix)) return false;
  // Other passes leave the distance as the game pass stored it.
  if (pass == RENDER_PASS_GAME) StoreCameraDistance(*this, box);
  return true;
}

// The same question for a given view. It asks for a hidden branch rather than a hidden layer, and
// the distance it stores is still the one to the main camera, not to this view.
bool CBaseObject::IsVisibleIn(const Matrix& view) {
  if (Hidden || fade.mode) return false;
  CBoundingBox box;
  GetMyBoundingBox(box);
  if (!Always_visible && !box.IsVisibleIn(view, renderMatrix)) return false;
  if (IsInHiddenBranch()) return false;
  StoreCameraDistance(*this, box);
  return true;
}

void CBaseObject::Render(int pass, int prepared) {
  // A prepared object skips its own drawing here but still gets its shadow in the game and tile
  // passes.
  if (!prepared) DrawTransformed(pass);
  if (pass == RENDER_PASS_GAME || pass == RENDER_PASS_TILES) DrawShadow();
}

void CBaseObject::DrawTransformed(int pass) {
  GLPushMatrix();
  if (scaleOnlyDrawing) {
    // Position and rotation are zero, so the object is drawn scaled at the origin of the matrix
    // that is current at the call.
    Matrix scaleOnly;
    scaleOnly.BuildLocationMatrix(Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), Scale);
    GLMultMatrix(scaleOnly);
  } else {
    GLMultMatrix(renderMatrix);
  }
  // The name must be loaded before the drawing, so that a hit in selection mode reports this
  // object's id.
  GLLoadName(id);
  Draw(pass);
  GLPopMatrix();
}

void CBaseObject::DrawSchematic() {
  // The root and group members get no marker of their own, yet the walk still goes on to their
  // children.
  if (belongsTo && !groupMember) {
    GLLoadName(id);
    const Vector colour = GetOutlineColor();
    GLColor4(colour.x, colour.y, colour.z, colour.w);
    GLSetBlendMode(4);
    const bool collapsed = Schematic_collapsed && objfirst;
    // Directly under the root the marker is drawn without a parent position; deeper objects pass
    // their parent's as well.
    if (belongsTo->kind & OBJ_SCENE) {
      DrawLabelMarker(Schematic_position_X, Schematic_position_Y, Name, collapsed);
    } else {
      DrawLabelMarker(Schematic_position_X, Schematic_position_Y,
                      belongsTo->Schematic_position_X, belongsTo->Schematic_position_Y, Name,
                      collapsed);
    }
    GLSetBlendMode(0);
  }
  // A collapsed object hides all its descendants, not just its direct children.
  if (Schematic_collapsed) return;
  for (CBaseObject* child = objfirst; child; child = child->next) child->DrawSchematic();
}

Vector CBaseObject::GetOutlineColor() const {
  // With hierarchy colours on, an object directly under the root uses its own colour and deeper
  // ones take that of their top parent, so a whole tree shares one.
  if (!gRenderingFeel || !gRenderingFeel->Display_hierarchies_in_wireframe) return displayColor;
  if (!belongsTo || (belongsTo->kind & OBJ_SCENE)) return hierarchyColor;
  return const_cast<CBaseObject*>(this)->GetTopParent()->hierarchyColor;
}

// ---------------------------------------------------------------------------------------------
// Class words

bool CBaseObject::TestClass(const char* text) const {
  // A missing or empty text or "*" puts no condition on the object and matches it.
  if (!text || !*text || std::strcmp(text, "*") == 0) return true;
  const std::vector<std::string> classWords = ClassWords(CurrentClass.c_str());
  // All words must hold. A plain word or one with "+" must be present, one with "-" must be
  // absent: "Guard -Elite" fails for an object with the classes Guard and Elite.
  for (const std::string& word : ClassWords(text)) {
    if (word[0] == '-') {
      if (HasWord(classWords, word.substr(1))) return false;
    } else if (!HasWord(classWords, word[0] == '+' ? word.substr(1) : word)) {
      return false;
    }
  }
  return true;
}

void CBaseObject::ModifyClass(const char* text) {
  if (!text || std::strcmp(text, "*") == 0) return;
  std::vector<std::string> classWords = ClassWords(CurrentClass.c_str());
  // The words are applied from left to right, so a later one can undo an earlier one. "-" takes
  // out the first match and is no error when there is none.
  for (const std::string& word : ClassWords(text)) {
    if (word[0] == '-') {
      for (size_t i = 0; i < classWords.size(); ++i) {
        if (classWords[i] == word.substr(1)) {
          classWords.erase(classWords.begin() + long(i));
          break;
        }
      }
      continue;
    }
    const std::string added = word[0] == '+' ? word.substr(1) : word;
    if (added.empty()) continue;
    // A word starting with "#" takes the place of the first such word already there: " #idle Guard
    // " changed by "#run" becomes " Guard #run ".
    if (added[0] == '#') {
      for (size_t i = 0; i < classWords.size(); ++i) {
        if (classWords[i][0] == '#') {
          classWords.erase(classWords.begin() + long(i));
          break;
        }
      }
    }
    // A word that is already present is not added a second time.
    if (!HasWord(classWords, added)) classWords.push_back(added);
  }
  // The text is rebuilt with a blank on both sides of each word. Without words it stays empty
  // rather than a single blank, because NeedsUpdate tests it for being empty.
  CurrentClass.clear();
  if (classWords.empty()) return;
  CurrentClass = " ";
  for (const std::string& word : classWords) CurrentClass += word + " ";
}

void CBaseObject::ResetClass() { CurrentClass.clear(); }

// ---------------------------------------------------------------------------------------------
// Blending, debug text, stances

void CBaseObject::BlendObject(float duration, float target, int flags) {
  // Flag 2 chooses the second channel and flag 1 extends the blend to the whole subtree.
  const int channel = (flags & 2) ? 1 : 0;
  // Taken once before the walk, so that the whole subtree starts at the same tick.
  const int64_t now = GetGameTicks();
  for (CBaseObject* o = this; o; o = (flags & 1) ? NextObjectDowntree(o, this) : nullptr) {
    // Only the second channel respects the template's wish. The object is passed over, but the
    // walk continues below it.
    if (channel == 1 && o->Template && o->Template->Never_blend_automatically) continue;
    sBlendChannel& c = o->blend.channels[channel];
    // The factor must be read before the channel is overwritten. A running blend that stands at
    // 0.4 continues from 0.4 instead of jumping back to 0.
    c.startValue = c.active ? o->blend.GetFactor(now, channel) : 0.0f;
    c.active = 1;
    c.startTime = now;
    c.duration = duration;
    c.targetValue = target;
  }
}

void CBaseObject::SetDebugString(const char* text) { debugText = text ? text : ""; }

const char* CBaseObject::GetDebugString() const {
  // The pointer belongs to the object and holds only until its debug text or name changes.
  return debugText.empty() ? Name : debugText.c_str();
}

bool CBaseObject::IsPositionValid(int stance, int requirement) const {
  // Requirements 0 to 3 each ask for one stance, but the numbers do not match: requirement 1 wants
  // stance 2, 2 wants 3 and 3 wants 1. Requirements 4 and 5 accept stance 0 or one other, so 5
  // accepts 3 but not 2.
  switch (requirement) {
    case 0: return stance == 0;
    case 1: return stance == 2;
    case 2: return stance == 3;
    case 3: return stance == 1;
    case 4: return stance == 0 || stance == 2;
    case 5: return stance == 0 || stance == 3;
    // Tested as "not 1", so stance values beyond 3 pass as well.
    case 6: return stance != 1;
    case 7: return true;
    default: return false;
  }
}
