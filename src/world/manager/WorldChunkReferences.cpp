/*
 * Translates between the raw pointers and indices a chunk file handles and the world's objects,
 * value cells, templates and event names. Outgoing references become ids or names, and incoming
 * ones are looked up again through the global managers. Where a manager is absent, the lookups
 * that depend on it answer -1 or null.
 */
#include "world/manager/WorldChunkReferences.h"

#include <cstring>

#include "mesh/animation/EventNames.h"
#include "world/objects/BaseObject.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/EValue.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

int32_t CWorldChunkReferences::GetObjectId(const void* object) {
  // The pointer is checked before the cast and the read of its id, so one the manager does not
  // recognise is written as -1.
  if (!object || !gObjectManager || !gObjectManager->IsObjectPointerValid(object)) return -1;
  return int32_t(static_cast<const CBaseObject*>(object)->id);
}

sChunkCell CWorldChunkReferences::ReadCell(const void* cell) {
  const auto& value = *static_cast<const sEValue*>(cell);
  if (value.kind == sEValue::KIND_NUMBER || value.kind == sEValue::KIND_CONSTANT)
    return {value.kind, value.number, nullptr};
  // Default values and kinds outside the table hold nothing a file could keep.
  if (!value.HoldsObject()) return {sEValue::KIND_UNSET, 0, nullptr};
  return {value.kind, 0, value.object};
}

void CWorldChunkReferences::SetCellNumber(void* cell, int32_t kind, float number) {
  auto& value = *static_cast<sEValue*>(cell);
  value.SetNumber(number);
  // Set after SetNumber so that the caller's kind stands, which lets a constant stay distinct from
  // a plain number.
  value.kind = kind;
}

void CWorldChunkReferences::SetCellEmpty(void* cell) { static_cast<sEValue*>(cell)->SetUnset(); }

void CWorldChunkReferences::SetCellObject(void* cell, void* object) {
  auto& value = *static_cast<sEValue*>(cell);
  if (object) {
    value.SetObject(static_cast<CBaseObject*>(object), nullptr);
  } else {
    value.SetUnset();
  }
}

const char* CWorldChunkReferences::GetTemplateName(const void* t) {
  // A void pointer must be cast back to CBaseTemplate first; only then can the compiler find the
  // CTemplatePlug part within it.
  return t ? static_cast<const CTemplatePlug*>(static_cast<const CBaseTemplate*>(t))->Name : "";
}

void* CWorldChunkReferences::GetTemplateByName(const char* name) {
  if (!gTemplateManager) return nullptr;
  return gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByInternalName(name));
}

const char* CWorldChunkReferences::GetDictionaryText(int32_t index) {
  return gEventNames.GetName(index);
}

void CWorldChunkReferences::Intern(int32_t* index, const char* text) {
  // The index already naming the text keeps it without counting another use.
  if (std::strcmp(gEventNames.GetName(*index), text) == 0 && *text) return;
  *index = gEventNames.GetCode(text);
}

CChunkReferences& WorldChunkReferences() {
  static CWorldChunkReferences references;
  return references;
}
