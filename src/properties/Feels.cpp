// The section pointers, set by the staged start-up, and the sections' schemas.
#include "properties/EditFeel.h"
#include "properties/EngineFeel.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "properties/UserInterfaceFeel.h"

CEditFeel* gEditFeel = nullptr;
CEngineFeel* gEngineFeel = nullptr;
CGameFeel* gGameFeel = nullptr;
CGameDebugFeel* gGameDebugFeel = nullptr;
CGlobalFeel* gGlobalFeel = nullptr;
CRenderingFeel* gRenderingFeel = nullptr;
CUserInterfaceFeel* gUserInterfaceFeel = nullptr;
CSceneMainFeel* gSceneMainFeel = nullptr;

void DescribeEngineFeel(CSchemaBuilder<CEngineFeel>& fields) {
  using E = CEngineFeel;
  fields.Bool<&E::Use_SSE_extension>("Use_SSE_extension");
  fields.Section("Console");
  fields.Bool<&E::Show_console_automatically>("Show_console_automatically");
  fields.Bool<&E::Save_console_to_file>("Save_console_to_file");
  fields.Bool<&E::Unsafe_but_fast_console_saving>("Unsafe_but_fast_console_saving");
  fields.Bool<&E::Save_each_console_in_a_separate_file>("Save_each_console_in_a_separate_file");
  fields.Bool<&E::Show_red_errors_in_annoying_message_boxes>(
      "Show_red_errors_in_annoying_message_boxes");
  fields.Float<&E::Console_X_coordinate>("Console_X_coordinate", FIELD_EDITOR);
  fields.Float<&E::Console_Y_coordinate>("Console_Y_coordinate", FIELD_EDITOR);
  fields.Float<&E::Console_width>("Console_width", FIELD_EDITOR);
  fields.Float<&E::Console_height>("Console_height", FIELD_EDITOR);
}

void DescribeRenderingFeel(CSchemaBuilder<CRenderingFeel>& fields) {
  fields.Int<&CRenderingFeel::Max_lights_per_object>("Max_lights_per_object");
}

void DescribeUserInterfaceFeel(CSchemaBuilder<CUserInterfaceFeel>& fields) {
  using U = CUserInterfaceFeel;
  fields.Section("Commercial_screens");
  fields.String<&U::Commercial_screen_params>("Commercial_screen_params");
  fields.String<&U::Commercial_screen_music>("Commercial_screen_music");
  fields.String<&U::Commercial_screen_loop_music>("Commercial_screen_loop_music");
  fields.Float<&U::Min_display_time>("Min_display_time");
}

void BuildFeelSchemas() {
  BuildItemSchema<CFeel, CItem>(DescribeFeel);
  BuildItemSchema<CMainFeel, CFeel>(DescribeMainFeel);
  BuildItemSchema<CEditFeel, CFeel>();
  BuildItemSchema<CEngineFeel, CFeel>(DescribeEngineFeel);
  BuildItemSchema<CGameFeel, CFeel>(DescribeGameFeel);
  BuildItemSchema<CGameDebugFeel, CFeel>();
  BuildItemSchema<CGlobalFeel, CFeel>(DescribeGlobalFeel);
  BuildItemSchema<CRenderingFeel, CFeel>(DescribeRenderingFeel);
  BuildItemSchema<CUserInterfaceFeel, CFeel>(DescribeUserInterfaceFeel);
  BuildItemSchema<CSceneMainFeel, CFeel>();
}

void CreateFeelSections() {
  gFeelManager = new CFeelManager;
  gMainFeel = new CMainFeel;
  gEditFeel = new CEditFeel;
  gEngineFeel = new CEngineFeel;
  gGameFeel = new CGameFeel;
  gGameDebugFeel = new CGameDebugFeel;
  gGlobalFeel = new CGlobalFeel;
  gRenderingFeel = new CRenderingFeel;
  gUserInterfaceFeel = new CUserInterfaceFeel;
  gSceneMainFeel = new CSceneMainFeel;
}

void DeleteFeelSections() {
  // The pointers go first, so nothing reaches a section while it is deleted.
  gMainFeel = nullptr;
  gEditFeel = nullptr;
  gEngineFeel = nullptr;
  gGameFeel = nullptr;
  gGameDebugFeel = nullptr;
  gGlobalFeel = nullptr;
  gRenderingFeel = nullptr;
  gUserInterfaceFeel = nullptr;
  gSceneMainFeel = nullptr;
  if (!gFeelManager) return;
  gFeelManager->DeleteAll();
  delete gFeelManager;
  gFeelManager = nullptr;
}
