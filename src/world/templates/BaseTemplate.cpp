/*
 * Gives every template its shared state and the schema through which that state reaches its file.
 * Construction stamps the author, SetDefaults resets the rest, and the reader and writer in
 * BaseTemplateFile.cpp then look up and write fields by the names described here. Adopt ties each
 * created object to its template, which keeps UseCount in step with the live objects. The path
 * helpers split a data path into folder and base name, from which display names, side files and
 * copies are built.
 */
#include "world/templates/BaseTemplate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "properties/DescribedClassRow.h"
#include "world/objects/BaseObject.h"

namespace {

// Null ends each list. The second runs in the order of the UNIQUE_ constants, so a new choice must
// keep both in step.
const char* const kRenderedNames[] = {"Before terrain", "Above terrain", "Above water", nullptr};
const char* const kUniqueNames[] = {"Standard", "Unique (1 instance)", "Unique (more instances)",
                                    nullptr};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

CBaseTemplate::CBaseTemplate(int slotIndex, const char* internalName, const char* filePath)
    : CTemplatePlug(0, internalName, 0, filePath), SlotIndex(slotIndex) {
  // The accepted name has at most 29 characters, so it fits the 41 bytes of Last_modified uncut.
  const std::string author = AuthorFromLoginName(Sys_GetLoginName());
  std::snprintf(Last_modified, sizeof Last_modified, "%s", author.c_str());
}

// The cast keeps isalnum defined for bytes above 127, which a signed char would pass as negative.
std::string CBaseTemplate::AuthorFromLoginName(const std::string& loginName) {
  // A name that does not fit the system's room, or does not begin like a name, would make a
  // "Last_modified" line that reads back differently.
  if (loginName.empty() || loginName.size() >= kLoginNameRoom ||
      !std::isalnum(static_cast<unsigned char>(loginName[0])))
    return kDefaultAuthor;
  return loginName;
}

// Run this before any object is bound: it zeroes UseCount, which destructors of live objects would
// then take below zero.
void CBaseTemplate::SetDefaults() {
  Type = 0;
  Version = 0;
  Format_version = 0;
  Rendered = 2;
  Sound_range = 200.0f;
  Sound_small_range_in_perc = 10.0f;
  Wireframe_color.Set(0, 0, 0, 1);
  LUA_initializer.clear();
  LUA_class.clear();
  Object_usable = 0;
  Object_targetable = 0;
  Manual_targetting_only = 0;
  Object_movable = 0;
  Object_class.clear();
  Unique = UNIQUE_NONE;
  Special_effects.clear();
  Never_blend_automatically = 0;
  Pickup_distance = 0.0f;
  Loaded = 0;
  std::snprintf(FileTime, sizeof FileTime, "N/A");
  UpToDate = 1;
  GroupingText.clear();
  GroupingFilePath.clear();
  Prepared = 0;
  UseCount = 0;
}

// Null passes through uncounted, so a create operation can hand over its result unchecked.
CBaseObject* CBaseTemplate::Adopt(CBaseObject* object) {
  // Binding counts the object; its destructor lowers the count again.
  if (object) object->BindTemplate(this);
  return object;
}

std::string CBaseTemplate::GetTemplateName() const {
  return IsNullTemplatePath(FilePath) ? std::string(Name) : PathBaseName(FilePath);
}

// Scans back to just past the last separator: for "a\b\c.tmpdata" the end stops at 4, giving
// "a\b\".
std::string PathFolder(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// The folder goes first, so a dot in a folder name cuts nothing; only the last extension falls,
// and "c.old.tmpdata" gives "c.old".
std::string PathBaseName(const std::string& path) {
  std::string name = path.substr(PathFolder(path).size());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// These names are the keys in template files: after a rename, the reader skips the old key and the
// field keeps its default.
void DescribeBaseTemplate(CSchemaBuilder<CBaseTemplate>& fields) {
  using T = CBaseTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Object_template_properties");
  fields.Int<&T::Format_version>("Format_version", FIELD_SYSTEM);
  fields.Chars<&T::Last_modified>("Last_modified", FIELD_SYSTEM);
  fields.Enum<&T::Rendered>("Rendered", kRenderedNames);
  fields.Float<&T::Sound_range>("Sound_range");
  fields.Float<&T::Sound_small_range_in_perc>("Sound_small_range_in_perc");
  fields.Vector4<&T::Wireframe_color>("Wireframe_color");
  fields.Section("Object_game_properties");
  fields.String<&T::LUA_initializer>("LUA_initializer", FIELD_PLAIN, 1);
  fields.String<&T::LUA_class>("LUA_class");
  fields.Bool<&T::Object_usable>("Object_usable");
  fields.Bool<&T::Object_targetable>("Object_targetable");
  fields.Bool<&T::Manual_targetting_only>("Manual_targetting_only");
  fields.Bool<&T::Object_movable>("Object_movable");
  fields.String<&T::Object_class>("Object_class");
  fields.Enum<&T::Unique>("Unique", kUniqueNames);
  fields.String<&T::Special_effects>("Special_effects", FIELD_PLAIN, 1);
  fields.Bool<&T::Never_blend_automatically>("Never_blend_automatically");
  fields.Float<&T::Pickup_distance>("Pickup_distance");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBaseTemplate, CTemplatePlug, DescribeBaseTemplate> kBaseTemplateRow(
    "CBaseTemplate", 3);

}  // namespace
