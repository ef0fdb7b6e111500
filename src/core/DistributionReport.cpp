/*
 * Defines the one shared switch, off until some code sets it.
 */
#include "core/DistributionReport.h"

bool gDistReportEnabled = false;
