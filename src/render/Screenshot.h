// Screenshots: the frame read back and written as an uncompressed 24-bit TGA image.
#pragma once

#include <string>
#include <vector>

// Writes the frame to the path, or, without a path, as "screen_%05d.tga" in the folder; a width
// of 0 keeps the frame's size. False when the file cannot be written.
bool SaveScreenshot(const char* folder, const char* path, int width, int height);

// The requests made so far, in order. The frame is not read back yet: a request is only noted.
struct sScreenshotRequest {
  std::string Folder;
  std::string Path;
  int Width;
  int Height;
};
extern std::vector<sScreenshotRequest> gScreenshotRequests;
