// SPDX-License-Identifier: GPL-3.0-or-later
// Crash reports: a crash writes its report into the folder and still ends the
// program by its signal; the next start is told of each report once.
#include "core/util/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

#if defined(GLIDEPATH_SANITIZED)

// The sanitizers report crashes themselves; the program's handler keeps out.
TEST(CrashReportTest, SanitizerBuildsInstallNothing) {
  EXPECT_FALSE(crash_report::Install(glidepath_test::MakeTempFolder().utf8_string()));
}

#else

TEST(CrashReportDeathTest, ACrashLeavesAReportAndEndsByItsSignal) {
  // Forked, so that the child writes into the folder made here.
  testing::FLAGS_gtest_death_test_style = "fast";
  const struct {
    int signal_number;
    const char* name;
  } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGABRT, "SIGABRT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = glidepath_test::MakeTempFolder().utf8_string() + "/Crash reports";
    EXPECT_EXIT(
        {
          if (!crash_report::Install(folder)) std::exit(1);
          if (c.signal_number == SIGABRT) std::abort();
          raise(c.signal_number);
        },
        testing::KilledBySignal(c.signal_number), "");
    const std::vector<std::string> reports = crash_report::TakeNew(folder);
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = glidepath_test::ReadFile(wxString::FromUTF8(reports[0]));
    EXPECT_EQ(
        report.rfind("Ardentix Glidepath " GLIDEPATH_VERSION " ended on " + std::string(c.name) +
                         " (signal " + std::to_string(c.signal_number) + ")",
                     0),
        0u)
        << report;
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos);
    EXPECT_GT(report.size(), report.find("Backtrace:\n") + 20) << "no frame in the backtrace";
    // Told once.
    EXPECT_TRUE(crash_report::TakeNew(folder).empty());
    EXPECT_EQ(glidepath_test::ReadFile(wxString::FromUTF8(reports[0])), report);
  }
}

#endif

TEST(CrashReportTest, NoFolderNoReports) {
  EXPECT_TRUE(
      crash_report::TakeNew(glidepath_test::MakeTempFolder().utf8_string() + "/none").empty());
}

}  // namespace
