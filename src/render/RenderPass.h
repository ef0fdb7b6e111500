// The numbered drawing passes of the world: a camera's render mode names the pass its view is
// drawn in, and every drawn thing asks the pass what to show. The numbers are those the saved
// cameras and the editor's views carry; the numbers below 8 and 12 are the editor viewports'
// own modes.
#pragma once

enum eRenderPass : int {
  RENDER_PASS_FREE_SPACE_MAP = 8,     // the free-space map's debug view, without the scene
  RENDER_PASS_SCHEMATIC = 9,          // the schematic view (picking), without the scene
  RENDER_PASS_GAME = 10,              // the game camera's view
  RENDER_PASS_TILES = 11,             // the game camera's tile view: objects, no water or attacks
  RENDER_PASS_TERRAIN_OVERLAY = 13,   // the terrain's editable vertices over an editor view
};
