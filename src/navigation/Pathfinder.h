// One character's path search. So far the statistics report that a stopped game prints.
#pragma once

class CPathfinder {
 public:
  static void ReportStatistics();
};
