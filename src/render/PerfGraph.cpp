#include "render/PerfGraph.h"

#include <cstdio>

void CPerfGraph::SetName(const char* name) {
  std::snprintf(Name, sizeof Name, "%s", name ? name : "");
}
