/*
 * Opens a frame by clearing the buffers, shows it by swapping them, and saves pictures of it as
 * TGA files. SaveScreenshot reads the back buffer, so it belongs after the drawing and before
 * GLSwapBuffers, since a swap leaves that buffer's contents undefined. Unnamed pictures take their
 * number from one counter, which lasts until it is restarted.
 */
#include "render/Frame.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/GLTable.h"
#include "render/Image.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"

namespace {

int gScreenshotCounter = 0;

}  // namespace

void GLBeginFrame() {
  gRenderStatistics.BeginFrame();
  // The stencil buffer is cleared even when the context has no stencil bits: the GL ignores it.
  GLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // With no settings loaded, normals are normalised, so lighting stays right under a scaling
  // modelview matrix.
  if (!gRenderingFeel || gRenderingFeel->Normalize_normals) {
    GLEnable(GL_NORMALIZE);
  } else {
    GLDisable(GL_NORMALIZE);
  }
}

void GLSwapBuffers() {
  const sGLContext* context = GLGetCurrentContext();
  if (context && context->deviceContext) Sys_GLSwapBuffers(context->deviceContext);
}

void GLLineWidth(int width) { gGL.LineWidth(float(width)); }

int GetScreenshotCounter() { return gScreenshotCounter; }

void RestartScreenshotNumbering() { gScreenshotCounter = 0; }

bool SaveScreenshot(const char* folder, const char* fileName, int width, int height) {
  GLint viewport[4] = {};
  gGL.ReadBuffer(GL_BACK);
  gGL.GetIntegerv(GL_VIEWPORT, viewport);
  const int viewWidth = viewport[2], viewHeight = viewport[3];
  if (viewWidth <= 0 || viewHeight <= 0) return false;

  std::string path;
  if (fileName && *fileName) {
    path = fileName;
  } else {
    char name[32];
    // The number is used up before the file is opened, so a failed open leaves a gap in the
    // numbering.
    std::snprintf(name, sizeof name, "screen_%05d.tga", gScreenshotCounter++);
    path = std::string(folder ? folder : ".") + "\\" + name;
  }
  std::FILE* file = OpenDataFile(path.c_str(), "wb");
  if (!file) return false;

  CImage image;
  image.CreateBlank(viewWidth, viewHeight, 24);
  // Rows must be packed without padding: under the GL's default alignment of 4, a row of 5 RGB
  // pixels would take 16 bytes instead of 15.
  gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gGL.ReadPixels(viewport[0], viewport[1], viewWidth, viewHeight, GL_RGB, GL_UNSIGNED_BYTE,
                 image.GetPixels());
  if (width > 0 && height > 0) ScaleImage(image, width, height);
  const std::vector<uint8_t> bytes = image.EncodeTGA();
  // A short write or a failed close loses the picture as surely as a failed open.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}
