/*
 * Holds a value that is either a number or a reference to a world object, with a kind telling
 * which fields count. The setters choose the kind, for objects from their type bits, and
 * assignment copies only what that kind uses. Compatibility is judged on broader classes, so
 * different object kinds match each other.
 */
#include "world/objects/EValue.h"

#include "core/Console.h"
#include "world/objects/BaseObject.h"

// Fields the kind does not use keep their old contents: after copying a number, object and target
// still hold earlier pointers. Read kind before any of them.
sEValue& sEValue::operator=(const sEValue& other) {
  kind = other.kind;
  if (kind == KIND_NUMBER || kind == KIND_CONSTANT) {
    number = other.number;
  } else if (kind != KIND_UNSET) {
    object = other.object;
    number = other.number;
    target = other.target;
  }
  return *this;
}

void sEValue::SetNumber(float value) {
  number = value;
  kind = KIND_NUMBER;
}

sEValue sEValue::FromNumber(float value) {
  sEValue cell;
  cell.SetNumber(value);
  return cell;
}

// The first matching bit wins, so the order of the tests matters: an object with both OBJ_WEAPON
// and OBJ_ITEM gives KIND_WEAPON. The value must not be null.
int32_t sEValue::KindOfObject(const CBaseObject* value) {
  const uint32_t bits = value->kind;
  if (bits & OBJ_FLAG) return KIND_FLAG;
  if (bits & OBJ_PATH) return KIND_PATH;
  if (bits & OBJ_CHARACTER) return KIND_CHARACTER;
  if (bits & OBJ_WEAPON) return KIND_WEAPON;
  if (bits & OBJ_WEAPON_MODULE) return KIND_WEAPON_MODULE;
  if (bits & OBJ_ITEM) return KIND_ITEM;
  if (bits & OBJ_LIGHT) return KIND_LIGHT;
  if (bits & OBJ_CAMERA) return KIND_CAMERA;
  if (bits & OBJ_TEST_BOX) return KIND_TESTBOX;
  return KIND_OBJECT;
}

void sEValue::SetObject(CBaseObject* value, CBaseObject* targetObject) {
  if (!value) {
    CConsole::print(1, "Runtime error #EVx01: invalid value set.");
    kind = KIND_UNSET;
    return;
  }
  object = value;
  target = targetObject;
  kind = KindOfObject(value);
}

sEValue sEValue::FromObject(CBaseObject* value, CBaseObject* targetObject) {
  sEValue cell;
  cell.SetObject(value, targetObject);
  return cell;
}

namespace {

// Constants count as numbers and every object kind as an object; -1 for kinds that match
// nothing.
int32_t KindClass(int32_t kind) {
  switch (kind) {
    case sEValue::KIND_UNSET:
    case sEValue::KIND_DEF_VALUE: return -1;
    case sEValue::KIND_CONSTANT: return sEValue::KIND_NUMBER;
    case sEValue::KIND_FLAG:
    case sEValue::KIND_CHARACTER:
    case sEValue::KIND_ITEM:
    case sEValue::KIND_LIGHT:
    case sEValue::KIND_CAMERA:
    case sEValue::KIND_PATH:
    case sEValue::KIND_WEAPON:
    case sEValue::KIND_WEAPON_MODULE:
    case sEValue::KIND_TESTBOX: return sEValue::KIND_OBJECT;
    // Plain numbers and objects stand for themselves; a kind outside the range matches nothing.
    default: return kind >= 0 && kind < sEValue::KIND_COUNT ? kind : -1;
  }
}

}  // namespace

// A flag and a path are compatible, as are a constant and a number. Two unset values are not,
// since their class is -1.
bool sEValue::AreKindsCompatible(int32_t a, int32_t b) {
  const int32_t first = KindClass(a);
  return first >= 0 && first == KindClass(b);
}

const char* sEValue::GetKindName(int32_t kind) {
  // Indexed by the kind's value, so the names must stay in the order of the kinds.
  static const char* const kNames[KIND_COUNT] = {
      "object", "flag",     "character", "item",     "light",  "camera",        "path",
      "number", "unset",    "def-value", "constant", "weapon", "weapon-module", "testbox"};
  return kind >= 0 && kind < KIND_COUNT ? kNames[kind] : "";
}
