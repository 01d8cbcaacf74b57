// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry for tests without windows: the toolkit's base is up and
// the per-user folders live in a fresh temporary folder.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include "support/test_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  glidepath_test::FailTestOnAssert();
  // A console application object, so that linking the program's windows
  // does not bring up its GUI application, which needs a display.
  wxApp::SetInstance(new wxAppConsole);
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 2;
  glidepath_test::UseTemporaryDocuments();
  return RUN_ALL_TESTS();
}
