// What the script host gets from the floors above it: the bit library and the binding packages
// that every new state opens (the editor's only in the editor's start mode), and the settings'
// script folders and validation report switch. Start-up calls this before the host starts, and
// so does every test bed that starts one; a second call changes nothing.
#pragma once

void InstallScriptHostHooks();
