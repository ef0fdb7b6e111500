/*
 * Carries engine settings from an object's fields to the console and the bounding box code, which
 * keep them outside the object. UpdateProperties pushes the current values, and the destructor
 * puts defaults back. The describe function lists the fields for the schema, and the static row at
 * the end registers it.
 */
#include "properties/EngineFeel.h"

#include "core/Console.h"
#include "properties/DescribedClassRow.h"
#include "world/math/BoundingBox.h"

// The settings outlive the object in the console and bounding box code, so they are reset here:
// console options to their default-constructed values, and SSE to on, whatever was set before.
CEngineFeel::~CEngineFeel() {
  CConsole::SetOptions(sConsoleOptions());
  SetBoundingBoxSSE(true);
}

// Hands over values, not references, so a field changed later takes effect there only after
// another call.
void CEngineFeel::UpdateProperties() {
  // Starts from the defaults and replaces the whole set, so an option not assigned below goes back
  // to its default.
  sConsoleOptions options;
  // The switches are stored as integers; any value other than 0 counts as on.
  options.showAutomatically = Show_console_automatically != 0;
  options.saveToFile = Save_console_to_file != 0;
  options.unsafeFastSaving = Unsafe_but_fast_console_saving != 0;
  options.separateFiles = Save_each_console_in_a_separate_file != 0;
  options.redErrorBoxes = Show_red_errors_in_annoying_message_boxes != 0;
  CConsole::SetOptions(options);
  SetBoundingBoxSSE(Use_SSE_extension != 0);
}

// Covers more fields than UpdateProperties passes on: a new console switch needs a line here and
// an assignment there.
void DescribeEngineFeel(CSchemaBuilder<CEngineFeel>& fields) {
  using E = CEngineFeel;
  fields.Bool<&E::Use_SSE_extension>("Use_SSE_extension");
  fields.Bool<&E::Skeletal_normals_animation>("Skeletal_normals_animation");
  fields.Bool<&E::Save_bin_animations>("Save_bin_animations");
  fields.Bool<&E::Force_loading_bin_animations>("Force_loading_bin_animations");
  fields.Int<&E::LUA_gc_call_interval>("LUA_gc_call_interval");
  fields.Section("Console");
  fields.Bool<&E::Show_console_automatically>("Show_console_automatically");
  fields.Bool<&E::Save_console_to_file>("Save_console_to_file");
  fields.Bool<&E::Unsafe_but_fast_console_saving>("Unsafe_but_fast_console_saving");
  fields.Bool<&E::Save_each_console_in_a_separate_file>("Save_each_console_in_a_separate_file");
  fields.Bool<&E::Show_red_errors_in_annoying_message_boxes>(
      "Show_red_errors_in_annoying_message_boxes");
  fields.Section("Textures");
  fields.Bool<&E::Disable_textures>("Disable_textures");
  fields.Int<&E::Textures_memory_buffer_in_MB>("Textures_memory_buffer_in_MB");
  fields.Float<&E::Console_X_coordinate>("Console_X_coordinate", FIELD_EDITOR);
  fields.Float<&E::Console_Y_coordinate>("Console_Y_coordinate", FIELD_EDITOR);
  fields.Float<&E::Console_width>("Console_width", FIELD_EDITOR);
  fields.Float<&E::Console_height>("Console_height", FIELD_EDITOR);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CEngineFeel, CFeel, DescribeEngineFeel> kEngineFeelRow("CEngineFeel", 14);

}  // namespace
