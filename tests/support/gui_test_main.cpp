// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry for tests that need real windows: the application object
// exists (a TransferApp, so wxGetApp() works in the windows under test) and
// the per-user folders live in a fresh temporary folder.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app/transfer_app.h"
#include "core/domain/domain_face.h"
#include "support/test_support.h"
#include "window/image_util.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  glidepath_test::FailTestOnAssert();
  glidepath_test::UseTemporaryDocuments();
  wxApp::SetInstance(new TransferApp);
  if (!wxEntryStart(argc, argv)) return 2;
  wxInitAllImageHandlers();
  // Windows are drawn from the staged theme, as the program draws them.
  ImageUtil::SetArchivePathOverride(GLIDEPATH_STAGE_DIR "/Themes/default.zip");
  DomainFace::LoadFace(GLIDEPATH_STAGE_DIR "/Themes/face.xml");
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
