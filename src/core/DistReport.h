// The distribution report: while switched on, every data file a run touches is appended, one
// path a line, to "distreport.txt" in the user folder, so a distribution can be cut down to the
// files a play-through really uses. Start-up clears the switch and nothing in the engine sets
// it; the pak archive collects touched entries under the same switch.
#pragma once

extern bool gDistReport;

void DistReportAddFile(const char* path);  // nothing for an empty or missing path

// Text-file helpers kept beside the report; nothing in the engine calls them.
void CreateEmptyFile(const char* path);
void AppendToFile(const char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));
