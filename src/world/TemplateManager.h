// The template registry. So far the calls of start-up and of the game's start and stop; the
// slots, placeholders and template files come with the world code.
#pragma once

class CTemplateManager {
 public:
  void RegisterBuiltinTemplates();
  // Registers every template file below the folder as a placeholder slot.
  void RegisterTemplate(const char* folder, int mode);
  void ReportLoadingDone();
};

extern CTemplateManager* gTemplateManager;  // null before start-up stage 1 and after the release
