// The section pointers, created and deleted by the staged start-up.
#include "properties/EngineFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/UserInterfaceFeel.h"

CEngineFeel* gEngineFeel = nullptr;
CGameFeel* gGameFeel = nullptr;
CGlobalFeel* gGlobalFeel = nullptr;
CRenderingFeel* gRenderingFeel = nullptr;
CUserInterfaceFeel* gUserInterfaceFeel = nullptr;
