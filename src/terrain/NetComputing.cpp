/*
 * Defines the shared network computation pointer and an agent whose start prints a notice.
 */
#include "terrain/NetComputing.h"

#include "core/Console.h"

CNetComputing* gNetComputing = nullptr;

void CNetComputingAgent::Start() {
  CConsole::print(2, "Network lightmap agent: the network computation is not available; the "
                     "agent stays idle.");
}
