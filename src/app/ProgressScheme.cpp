/*
 * Holds the one progress tracker, idle at PS_NONE until started.
 */
#include "app/ProgressScheme.h"

CProgressScheme gProgress;
