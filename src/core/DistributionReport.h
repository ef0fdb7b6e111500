// The distribution report's switch: while it is on, the data files a run touches are collected,
// and the pak archives record them as entries (which is how archives are built). No operation of
// the game turns it on; the archive builder does.
#pragma once

extern bool gDistReportEnabled;
