// Shared between the files of the platform layer that need no video or input; never included
// outside the platform layer.
#pragma once

#include <string>

namespace platform {

// Creates a folder and its missing parents with the given mode bits (Paths.cpp). True when the
// folder exists afterwards.
bool MakeFolders(const std::string& folder, unsigned mode);
// fsync of a folder (Files.cpp): 0, or the errno of the failure.
int SyncFolder(const std::string& folder);

}  // namespace platform
