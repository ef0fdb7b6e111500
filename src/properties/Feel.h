// A settings section: one named block of a ".feel" file.
//
// Only what the program entry reads exists so far; reading and writing the files, the schemas
// and the remaining sections come with the settings code.
#pragma once

#include <cstdio>

class CFeel {
 public:
  explicit CFeel(const char* name) { std::snprintf(Name, sizeof Name, "%s", name); }
  virtual ~CFeel() = default;

  char Name[60];  // the section name of its "Name" line
};
