/*
 * Brings world objects to life, names them, copies them and takes them apart, and reads or writes
 * their fields by name. Construction gives an object its id and registry entry, BindTemplate then
 * ties it to a template and names it, and CreateGroupMembers can build children from the
 * template's text. The field list in DescribeBaseObject is what the by-name getters and setters
 * search. The global object manager may be absent, so the code tests it before use. Destruction
 * undoes the registrations first and deletes the children near the end, while the parent's child
 * list is still usable.
 */
#include "world/objects/BaseObject.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/NumberText.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "properties/DescribedClassRow.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Sector.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldForScripts.h"

namespace {

// The script host knows game objects only through the world's answers: they are installed with
// the objects' own code, before any object can exist.
[[maybe_unused]] const bool kScriptWorldInstalled = [] {
  IScriptWorld::Install(&CWorldForScripts::Instance());
  return true;
}();

const char* const kRenderedNames[] = {"Template default", "Before terrain", "Under water",
                                      "Above water", nullptr};
const char* const kTemplateChoiceNames[] = {"Template default", "false", "true", nullptr};

// A name search that finds no free name in this many steps gives up rather than spin: names cut
// to the field's length can come back to one already tried.
constexpr int kMaxNameAttempts = 100000;

// The field of that name in the item's schema or its parents', with the record that holds it.
const CPropertyField* FindProperty(CItem* item, const char* name, CItem*& record) {
  // The search may move record on to another item that holds the field. Callers must therefore
  // take the field's address from record, not from the item they passed in.
  record = item;
  if (!item || !name) return nullptr;
  return item->GetSchema()->FindFieldInChain(name, record);
}

// The result points into the record's own storage, so it lasts only as long as the record and its
// present text. A field of another type gives null, just as an unknown name does.
const char* StringProperty(CItem* item, const char* name) {
  CItem* record;
  const CPropertyField* field = FindProperty(item, name, record);
  if (!field) return nullptr;
  if (field->GetType() == PT_CHARS) return static_cast<const char*>(field->GetAddress(record));
  if (field->GetType() == PT_STRING)
    return static_cast<const std::string*>(field->GetAddress(record))->c_str();
  return nullptr;
}

// Goes through the field's text form, so it needs no case for each field type. An unknown name
// gives 0, which a caller cannot tell from a stored 0.
float FloatProperty(CItem* item, const char* name) {
  CItem* record;
  const CPropertyField* field = FindProperty(item, name, record);
  if (!field) return 0;
  std::string text;
  field->Format(record, text);
  float value = 0;
  ReadFloat(text.data(), text.data() + text.size(), value);
  return value;
}

// Only the field is written: matrices and list memberships that depend on it are not refreshed
// here. A null value is parsed as empty text.
void SetProperty(CItem* item, const char* name, const char* value) {
  CItem* record;
  const CPropertyField* field = FindProperty(item, name, record);
  if (field) field->Parse(record, value ? value : "");
}

}  // namespace

void DescribeBaseObject(CSchemaBuilder<CBaseObject>& fields) {
  using O = CBaseObject;
  fields.CheckChoiceRanges();
  fields.Int<&O::s_baseobject_blk1_begin>("s_baseobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Object_properties");
  fields.Enum<&O::Rendered>("Rendered", kRenderedNames);
  fields.Chars<&O::Name>("Name");
  fields.Vector4<&O::Position>("Position");
  fields.Vector4<&O::Rotation>("Rotation");
  fields.Vector4<&O::Scale>("Scale");
  fields.Bool<&O::Hidden>("Hidden");
  fields.Bool<&O::Fog_enabled>("Fog_enabled");
  fields.Enum<&O::Object_movable>("Object_movable", kTemplateChoiceNames);
  fields.Enum<&O::Object_usable>("Object_usable", kTemplateChoiceNames);
  fields.Bool<&O::Always_visible>("Always_visible");
  fields.Chars<&O::Difficulty_levels>("Difficulty_levels");
  fields.Int<&O::s_baseobject_blk1_end>("s_baseobject_blk1_end", FIELD_BLOCK_MARKER);
  fields.Bool<&O::Frozen>("Frozen");
  fields.Int<&O::Optimized>("Optimized", FIELD_EDITOR);
  fields.Int<&O::Optimized_source>("Optimized_source", FIELD_EDITOR);
  fields.Int<&O::Layer>("Layer", FIELD_EDITOR);
  fields.Bool<&O::Fixed>("Fixed", FIELD_EDITOR);
  fields.Bool<&O::Schematic_collapsed>("Schematic_collapsed", FIELD_EDITOR);
  fields.Float<&O::Schematic_position_X>("Schematic_position_X", FIELD_EDITOR);
  fields.Float<&O::Schematic_position_Y>("Schematic_position_Y", FIELD_EDITOR);
  fields.String<&O::Object_class_modifier>("Object_class_modifier");
  fields.String<&O::LUA_class>("LUA_class");
  fields.String<&O::LUA_initializer>("LUA_initializer", FIELD_PLAIN, 1);
}

CBaseObject::CBaseObject() {
  // The id must be taken before registering, since the registry files the object under it. No
  // template is bound yet, so the location is worked out from the default placement and has to be
  // updated again once the real one is known.
  id = CObjectManager::TakeNextObjectID();
  if (gObjectManager) gObjectManager->Registry.Register(this, id);
  CBaseObject::UpdateLocation();
}

CBaseObject::~CBaseObject() {
  CObjectManager* manager = gObjectManager;
  if (manager) {
    // First, so no other thread finds a half-destroyed object by its id.
    manager->Registry.Unregister(this);
    if (manager->ScriptHost)
      manager->ScriptHost->RemoveMate(this, GetScriptClassName());
    LeaveWorldLists(*manager);
    if (manager->Sectors) manager->Sectors->RemoveObject(this);
    // Closes the gaps in place and keeps the order, dropping repeated entries too: A, this, B,
    // this becomes A, B with a count of 2.
    if (Dynarray<CBaseObject*>* transfer = manager->TransferList) {
      int kept = 0;
      for (int i = 0; i < transfer->count; ++i)
        if (transfer->data[i] != this) transfer->data[kept++] = transfer->data[i];
      transfer->count = kept;
    }
    manager->RemoveObjectFromFliersList(this);
    manager->RemoveObjectFromNoticeableList(this);
    manager->RemoveObjectFromFadedList(this);
    if (manager->TimedEvents)
      manager->TimedEvents->RemoveObjectTicks(this, eventtype{gEventNone, 0});
  }
  delete flight;
  flight = nullptr;
  if (Template) Template->UseCount--;
  // An object deleted while still linked would leave its parent pointing at freed memory.
  if (belongsTo) belongsTo->RemoveChild(this);
  for (CBaseObject* child = objfirst; child;) {
    // The child's destructor unlinks it from this object through belongsTo, so the next sibling
    // has to be read before the delete.
    CBaseObject* following = child->next;
    delete child;
    child = following;
  }
  if (soundStub) gSoundEngine.DeleteStub(soundStub);
  soundStub = nullptr;
}

void CBaseObject::BindTemplate(CBaseTemplate* t) {
  // The old template is released before the new one is counted, so binding the same template again
  // leaves its count unchanged. The destructor gives back the last count.
  if (Template) Template->UseCount--;
  Template = t;
  if (t) {
    t->UseCount++;
    if (t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE) {
      std::snprintf(Name, sizeof Name, "%s", t->Name);
    } else {
      // The id keeps names of objects from one template apart: template "Crate" and id 57 give
      // "Crate-57". Binding null leaves the name as it was.
      SetNameFromNumbered(t->Name, id, '-');
    }
  }
  // Drawn in separate statements because C++ leaves the evaluation order of function arguments
  // open. This way the third draw always lands in the first colour component.
  const float first = RandomFloat(RANDOM_VISUAL);
  const float second = RandomFloat(RANDOM_VISUAL);
  const float third = RandomFloat(RANDOM_VISUAL);
  hierarchyColor.Set(third, second, first, 1.0f);
}

void CBaseObject::SetNameFromNumbered(const char* base, long long number, char separator) {
  // The full text is built before Name is written, so base may be Name itself. Cutting takes the
  // end of the number first: a base of 58 characters with "-1234" keeps only "-1", so long names
  // can coincide.
  const std::string full = std::string(base ? base : "") + separator + std::to_string(number);
  std::snprintf(Name, sizeof Name, "%s", full.c_str());
}

void CBaseObject::CreateGroupMembers() {
  if (!Template || Template->GroupingFilePath.empty()) return;
  // Set before any member is made, and it stays set even when the text yields none or the list
  // stops at an unknown template.
  groupMembersCreated = 1;
  // The grouping file was read with the template; a file that did not open left no text.
  CreateGroupMembersFrom(Template->GroupingText);
}

void CBaseObject::CreateGroupMembersFrom(std::string_view text) {
  CTextReader reader(text);
  char word[kGroupWordSize];
  const std::string groupName = Name;
  // One reader serves the whole list: ReadFields takes a block's lines from it, and the search for
  // the next block goes on from there. For an object named "Camp" the members become "Camp+0",
  // "Camp+1" and so on. The end of the text ends the loop.
  for (int number = 0;; ++number) {
    bool cut = false, found = false;
    while (!found && reader.ReadWord(word, sizeof word, &cut))
      found = !cut && EqualsNoCase(word, "based-on-template");
    if (!found || !reader.ReadWord(word, sizeof word, &cut)) return;
    // A template name too long for the buffer counts as unknown, because its shortened form could
    // match a different template.
    const int slot =
        cut || !gTemplateManager ? -1 : gTemplateManager->FindTemplateByInternalName(word);
    CBaseTemplate* t = slot < 0 ? nullptr : gTemplateManager->GetTemplate(slot);
    CBaseObject* member = t ? t->CreateObject() : nullptr;
    if (!member) {
      CConsole::print(1, "Couldn't find a template '%s' which is a part of Group Template.", word);
      return;
    }
    // Duplicate passes over children with this mark.
    member->groupMember = 1;
    CPropertySchema::ReadFields(member, reader);
    // Comes after the fields are read, so a Name in the block cannot replace the numbered name.
    member->SetNameFromNumbered(groupName.c_str(), number, '+');
    // The member must hang under its parent before UpdateLocation, as its position is given in the
    // parent's space.
    AddChild(member);
    member->UpdateLocation();
    member->UpdateProperties();
  }
}

bool CBaseObject::IsUnique() const { return Template && Template->Unique != 0; }

const char* CBaseObject::GetScriptClassName() const {
  if (!LUA_class.empty()) return LUA_class.c_str();
  if (!Template) return GetClassName();
  if (!Template->LUA_class.empty()) return Template->LUA_class.c_str();
  return Template->GetObjectClassName();
}

void CBaseObject::SetID(uint32_t newID) {
  id = newID;
  if (gObjectManager) gObjectManager->Registry.UpdateID(this, newID);
}

void CBaseObject::SetNextFreeName(const char* from) {
  std::string candidate(from ? from : "");
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    // Counts up before the first lookup, so the starting name itself is not tried even if it is
    // free.
    candidate = IncrementNameNumber(candidate);
    // Cut before the lookup, so the name tested is exactly the one that will be stored.
    if (candidate.size() > size_t(kNameLength)) candidate.resize(kNameLength);
    if (!gObjectManager || !gObjectManager->FindObjectByName(candidate.c_str())) break;
    // On the last attempt the candidate is still taken although another object bears it, so the
    // name is then not unique.
    if (attempt + 1 == kMaxNameAttempts)
      CConsole::print(1, "No free name found after %s; the copy is named %s", from,
                      candidate.c_str());
  }
  std::snprintf(Name, sizeof Name, "%s", candidate.c_str());
}

CBaseObject* CBaseObject::Duplicate(CBaseObject* parent) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !Template) return nullptr;
  // Only the children there now are copied: a copy made under this object itself must not be
  // copied again into itself.
  CBaseObject* lastOriginal = objlast;
  CBaseObject* copy =
      manager->CreateObjectFromTemplateIndex(Template->SlotIndex, parent ? parent : belongsTo,
                                             false);
  if (!copy) return nullptr;
  // This copies the original's name and placement as well, which is why a new name and fresh
  // matrices must follow.
  CopyItemProperties(copy, this);
  copy->SetNextFreeName(Name);
  copy->Schematic_position_X = Schematic_position_X + 30.0f;
  copy->Schematic_position_Y = Schematic_position_Y;
  copy->UpdateLocation();
  copy->UpdateProperties();
  // With children A and B and the copy added behind them, the walk copies A and B and stops at B.
  // Without original children it does not start, even if the copy is now a child. A child whose
  // Duplicate gives null is left out with its subtree, and the others still follow.
  for (CBaseObject* child = lastOriginal ? objfirst : nullptr; child; child = child->next) {
    if (child != copy && !child->groupMember) child->Duplicate(copy);
    if (child == lastOriginal) break;
  }
  return copy;
}

void CBaseObject::ReplaceReference(uint32_t oldID, uint32_t newID) {
  if (gObjectManager && gObjectManager->TimedEvents)
    gObjectManager->TimedEvents->ReplaceReference(oldID, newID);
}

CBaseObject* CBaseObject::ReplacedReference(CBaseObject* held, uint32_t oldID, uint32_t newID) {
  CObjectManager* manager = gObjectManager;
  // A reference left to a deleted object is never read.
  if (!held || oldID == newID || !manager || !manager->Registry.IsAlive(held)) return held;
  if (held->id != oldID) return held;
  // The new object must already be registered under newID while the old one is alive and still
  // carries oldID. Otherwise the held pointer stays as it is.
  CBaseObject* replacement = manager->FindObjectByID(newID);
  return replacement ? replacement : held;
}

const char* CBaseObject::GetStringObjectAttribute(const char* name) {
  return StringProperty(this, name);
}
float CBaseObject::GetFloatObjectAttribute(const char* name) { return FloatProperty(this, name); }
void CBaseObject::SetObjectAttribute(const char* name, const char* value) {
  SetProperty(this, name, value);
}
const char* CBaseObject::GetStringTemplateAttribute(const char* name) {
  return StringProperty(Template, name);
}
float CBaseObject::GetFloatTemplateAttribute(const char* name) {
  return FloatProperty(Template, name);
}
// The template is shared, so the change reaches every object bound to it. Without a template
// nothing happens.
void CBaseObject::SetTemplateAttribute(const char* name, const char* value) {
  SetProperty(Template, name, value);
}

// Gives a reference to the field itself, so later changes to the object show through it. A field
// of any other type gives the shared zero vector, whose fourth component is 0 too.
const Vector& CBaseObject::GetVectorObjectAttribute(const char* name) {
  static const Vector zero(0, 0, 0, 0);
  CItem* record;
  const CPropertyField* field = FindProperty(this, name, record);
  if (!field || field->GetType() != PT_VECTOR4) return zero;
  return *static_cast<const Vector*>(field->GetAddress(record));
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBaseObject, CItem, DescribeBaseObject> kBaseObjectRow("CBaseObject", 4);

}  // namespace
