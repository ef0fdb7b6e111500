// The frame bracket of the current context (clearing the buffers and starting the statistics of
// a frame, showing the finished frame) and the screenshot writer.
#pragma once

// Starts the render statistics' frame, clears the colour, depth and stencil buffers and switches
// GL_NORMALIZE by the rendering setting Normalize_normals.
void GLBeginFrame();

// Swaps the buffers of the current context slot's window; nothing when no slot is current.
void GLSwapBuffers();

void GLLineWidth(int width);

// Writes the back buffer's viewport as an uncompressed 24-bit TGA file: to fileName when given
// (a data path), else to "<folder>\screen_NNNNN.tga" numbered from 0 in each run. A target width
// of 0 keeps the viewport's size, else the picture is scaled to width x height. False when the
// file cannot be created or written whole; a missing folder is not created.
bool SaveScreenshot(const char* folder, const char* fileName, int width, int height);

// The number the next unnamed screenshot of this run takes.
int GetScreenshotCounter();
// A start numbers its screenshots from 0 again, also after an earlier start in this process.
void RestartScreenshotNumbering();
