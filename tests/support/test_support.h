// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_TESTS_SUPPORT_TEST_SUPPORT_H
#define GLIDEPATH_TESTS_SUPPORT_TEST_SUPPORT_H

#include <functional>
#include <string>

#include <wx/string.h>

namespace glidepath_test {

/// A new empty folder under the system's temporary folder, removed at exit.
wxString MakeTempFolder();
/// Points the per-user folders at a new temporary documents folder.
wxString UseTemporaryDocuments();
/// Whole file as bytes; empty when unreadable.
std::string ReadFile(const wxString& path);
void WriteFile(const wxString& path, const std::string& bytes);
/// Handles what is queued, pending and idle, a few rounds over, so that
/// events raised while handling others are handled too.
void PumpEvents();
/// Waits, without handling events, until `condition` (set by another
/// thread) holds; false when it does not within the deadline.
bool WaitFor(const std::function<bool()>& condition, int deadline_ms = 20000);
/// Turns a toolkit assertion into a test failure instead of a dialog.
void FailTestOnAssert();

}  // namespace glidepath_test

#endif
