// What the generated user-interface package calls beside the interface's own classes. Included
// by the generated code only.
#pragma once

#include "script/GeneratedBinding.h"
#include "ui/LEUIUnicodeHelper.h"
#include "ui/LEUserInterfaceDialogPlayer.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTextWindow.h"
#include "ui/LEUserInterfaceTimer.h"
