/*
 * Fills the renderer's call table with the GL's own functions and keeps a constant copy.
 */
#include "render/GLTable.h"

namespace {

const sGLTable kDirect = {
#define DUNVARROW_GL_ADDRESS(name) &::gl##name,
    DUNVARROW_GL_ENTRIES(DUNVARROW_GL_ADDRESS)
#undef DUNVARROW_GL_ADDRESS
    &::gluOrtho2D,
    &::gluBuild2DMipmaps,
};

}  // namespace

sGLTable gGL = kDirect;

const sGLTable& GLDirectTable() { return kDirect; }
