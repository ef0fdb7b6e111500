#include "core/ProgressScheme.h"

CProgressScheme gProgress;
