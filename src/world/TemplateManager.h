// The template registry. So far the calls of start-up and of the game's start and stop, and the
// slot table that objects and the object manager look templates up in; placeholders, template
// files and the built-in templates come with the template code.
#pragma once

#include "core/Dynarray.h"

class CBaseTemplate;

class CTemplateManager {
 public:
  void RegisterBuiltinTemplates();
  // Registers every template file below the folder as a placeholder slot.
  void RegisterTemplate(const char* folder, int mode);
  void ReportLoadingDone();

  // Puts a made template into the next slot and answers its index; the registry does not own it.
  int AddTemplate(CBaseTemplate* t);
  // Null for an index outside the slots.
  CBaseTemplate* GetTemplate(int index) const;
  // The slot of the template of that internal name (compared exactly), or -1.
  int FindTemplateByInternalName(const char* name) const;

 private:
  Dynarray<CBaseTemplate*> Slots;
};

extern CTemplateManager* gTemplateManager;  // null before start-up stage 1 and after the release
