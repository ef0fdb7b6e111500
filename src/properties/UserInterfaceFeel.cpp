/*
 * Describes the commercial-screen settings to the property schema and registers the class at
 * position 66. The three texts are std::string members and so use String, while the minimum
 * display time is a Float in seconds.
 */
#include "properties/UserInterfaceFeel.h"

#include "properties/DescribedClassRow.h"

void DescribeUserInterfaceFeel(CSchemaBuilder<CUserInterfaceFeel>& fields) {
  using U = CUserInterfaceFeel;
  fields.Section("Commercial_screens");
  fields.String<&U::Commercial_screen_params>("Commercial_screen_params");
  fields.String<&U::Commercial_screen_music>("Commercial_screen_music");
  fields.String<&U::Commercial_screen_loop_music>("Commercial_screen_loop_music");
  fields.Float<&U::Min_display_time>("Min_display_time");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CUserInterfaceFeel, CFeel, DescribeUserInterfaceFeel>
    kUserInterfaceFeelRow("CUserInterfaceFeel", 66);

}  // namespace
