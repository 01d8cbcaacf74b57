#ifndef GLIDEPATH_TESTS_SUPPORT_GUI_TEST_SUPPORT_H
#define GLIDEPATH_TESTS_SUPPORT_GUI_TEST_SUPPORT_H

namespace glidepath_test {

/// Hides the registered main window, so that it starts no detection of its
/// own any more, and waits until a detection it did start has reported
/// back. A test calls it before it takes the window down: a worker still
/// running would report to a window, or an application, that is gone.
/// False when the detection did not report within 20 seconds.
bool FinishDetection();

}  // namespace glidepath_test

#endif
