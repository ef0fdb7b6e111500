// The two lists of the globals folder ("Material.set", "Categories.set") find and read their
// files the same way.
#pragma once

#include <cstddef>
#include <string>

// "<globals folder>\<name>" into the path buffer. False, with an error line and the buffer
// empty, when there is no Directories section or the path does not fit.
bool BuildGlobalsFilePath(char* path, size_t size, const char* name);

// The whole list file through the globals archive (the plain file outside the game's start
// mode). False without a word when it cannot be opened; with an error line when it is
// unreasonably large for a list or cannot be read whole.
bool ReadGlobalsList(const char* path, std::string& text);
