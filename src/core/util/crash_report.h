// SPDX-License-Identifier: GPL-3.0-or-later
// Crash reports: when the program dies of SIGSEGV, SIGBUS or SIGABRT it
// writes a short report (the program's version, the signal, a backtrace)
// into a folder of the per-user folder and then dies of the signal as it
// would have; the next start says where the report is. Nothing is sent
// anywhere.
#ifndef GLIDEPATH_CORE_UTIL_CRASH_REPORT_H
#define GLIDEPATH_CORE_UTIL_CRASH_REPORT_H

#include <string>
#include <vector>

namespace crash_report {

/// Installs the handlers, reporting into `folder` (made when a report is
/// written). False, with nothing installed, in sanitizer and fuzzing
/// builds, whose own handlers report there; or when a handler could not be
/// installed.
bool Install(const std::string& folder);

/// The reports written since the last call, by path, oldest first; each is
/// marked as told, so that it is named once.
std::vector<std::string> TakeNew(const std::string& folder);

}  // namespace crash_report

#endif
