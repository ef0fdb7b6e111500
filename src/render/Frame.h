// The frame bracket of the current context: clearing the buffers at the start of a frame and
// showing the finished frame.
#pragma once

// Clears the colour, depth and stencil buffers of the current context.
void GLBeginFrame();

// Swaps the buffers of the current context slot's window; nothing when no slot is current.
void GLSwapBuffers();
