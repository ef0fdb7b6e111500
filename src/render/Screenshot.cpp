#include "render/Screenshot.h"

std::vector<sScreenshotRequest> gScreenshotRequests;

bool SaveScreenshot(const char* folder, const char* path, int width, int height) {
  // Only the latest are kept: frame writing asks for one every frame.
  if (gScreenshotRequests.size() >= 64) gScreenshotRequests.erase(gScreenshotRequests.begin());
  gScreenshotRequests.push_back({folder ? folder : "", path ? path : "", width, height});
  return true;
}
