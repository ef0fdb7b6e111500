// The texture an element kind draws with. An element holds its own load and bind references
// while it lives and drops them at its removal; the precache keeps a kind's texture loaded for
// the program's life, so that the elements' own loads find it in memory.
#pragma once

// Registers the texture in the category, optionally clamped, filtered and mip-mapped, loads it
// and binds it once; the slot, or -1 without a texture manager.
int HoldElementTexture(const char* fileName, int category, bool clampFilteredMipmapped);
// Drops what HoldElementTexture took (nothing for -1).
void DropElementTexture(int slot);
// The GL name to draw with (0 while none).
unsigned ElementTextureName(int slot);
// The "tex" of a kind's parameter text (its default when none), kept for the program's life.
void PrecacheElementTexture(const char* parameters, const char* defaultName, int category);
