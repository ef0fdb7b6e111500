/*
 * Sets up the editor preferences, translates the selection preference into mode bits and describes
 * the fields to the schema builder. The static row at the end registers the class with its
 * describe function, so the schema is built along with the others in the table. Member defaults
 * come from the class declaration, except for the texts, which the constructor empties.
 */
#include "properties/EditFeel.h"

#include "properties/DescribedClassRow.h"

namespace {

// The position is the value stored in Default_selection_behaviour, so the order must match the
// cases in GetSelectionMode.
const char* const kSelectionBehaviours[] = {"Toggle", "Add to selection", "Remove from selection",
                                            "New selection", nullptr};

}  // namespace

// The character arrays have no initialisers in the class, so each is made an empty text here. A
// new text field has to join this list, or it starts with indeterminate contents.
CEditFeel::CEditFeel() : CFeel(FEEL_STANDARD_FILE, "Editor") {
  for (char* text : {Tips_stored_time, SAVE_load_slot_1, SAVE_load_slot_2, SAVE_load_slot_3,
                     SAVE_load_slot_4, Template_shortcut_1, Template_shortcut_2,
                     Template_shortcut_3, Template_shortcut_4, Template_shortcut_5,
                     Template_shortcut_6, Template_shortcut_7, Template_shortcut_8,
                     Template_shortcut_9}) {
    // Terminating the first byte is enough for an empty text; the other 260 bytes stay unset.
    text[0] = '\0';
  }
}

int CEditFeel::GetSelectionMode() const {
  switch (Default_selection_behaviour) {
    case 0: return 4;
    case 1: return 1;
    case 2: return 2;
    // 17 is 16 + 1, so a new selection also carries the bit of "add".
    case 3: return 17;
    // As a mask, -1 has every bit set, so callers must test for it before testing single bits.
    default: return -1;
  }
}

// Each call ties a member, given as a template argument, to the name it is described under. The
// two are written separately, so a renamed member needs its text checked by hand.
void DescribeEditFeel(CSchemaBuilder<CEditFeel>& fields) {
  using E = CEditFeel;
  fields.Section("Snap");
  // Switches are int32_t members holding 0 or 1, not C++ bools.
  fields.Bool<&E::Snap_to_ground>("Snap_to_ground", FIELD_EDITOR);
  fields.Vector4<&E::Grid_size>("Grid_size");
  fields.Vector4<&E::SectorBox_grid_size>("SectorBox_grid_size");
  fields.Section("Selection_and_creation");
  // The stored number indexes the null-terminated list: 2 stands for "Remove from selection".
  fields.Enum<&E::Default_selection_behaviour>("Default_selection_behaviour",
                                               kSelectionBehaviours);
  fields.Bool<&E::Unselect_before_adding_new_object>("Unselect_before_adding_new_object");
  fields.Bool<&E::Select_created_object>("Select_created_object");
  fields.Bool<&E::Show_properties_window_when_creating_object>(
      "Show_properties_window_when_creating_object");
  fields.Section("General_behaviour");
  fields.Float<&E::Rotation_angle_step>("Rotation_angle_step");
  fields.Bool<&E::Autosave>("Autosave");
  fields.Float<&E::Autosave_frequency>("Autosave_frequency");
  fields.Bool<&E::Show_tips_at_startup>("Show_tips_at_startup");
  fields.Section("Terrain_editor");
  fields.Bool<&E::Snap_textures>("Snap_textures");
  fields.Section("Functionality_features");
  fields.Bool<&E::Use_only_selected_lights>("Use_only_selected_lights");
  fields.Float<&E::Terrain_horizontal_random_shift_strength>(
      "Terrain_horizontal_random_shift_strength");
  fields.Int<&E::Drag_brush_size>("Drag_brush_size", FIELD_EDITOR);
  fields.Float<&E::Drag_brush_power>("Drag_brush_power", FIELD_EDITOR);
  fields.Bool<&E::Report_loaded_files>("Report_loaded_files", FIELD_EDITOR);
  fields.Int<&E::Tips_filepos>("Tips_filepos", FIELD_EDITOR);
  // The text members are arrays of 261: up to 260 characters and the terminator.
  fields.Chars<&E::Tips_stored_time>("Tips_stored_time", FIELD_EDITOR);
  fields.Chars<&E::SAVE_load_slot_1>("SAVE_load_slot_1", FIELD_EDITOR);
  fields.Chars<&E::SAVE_load_slot_2>("SAVE_load_slot_2", FIELD_EDITOR);
  fields.Chars<&E::SAVE_load_slot_3>("SAVE_load_slot_3", FIELD_EDITOR);
  fields.Chars<&E::SAVE_load_slot_4>("SAVE_load_slot_4", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_1>("Template_shortcut_1", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_2>("Template_shortcut_2", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_3>("Template_shortcut_3", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_4>("Template_shortcut_4", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_5>("Template_shortcut_5", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_6>("Template_shortcut_6", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_7>("Template_shortcut_7", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_8>("Template_shortcut_8", FIELD_EDITOR);
  fields.Chars<&E::Template_shortcut_9>("Template_shortcut_9", FIELD_EDITOR);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CEditFeel, CFeel, DescribeEditFeel> kEditFeelRow("CEditFeel", 16);

}  // namespace
