// SPDX-License-Identifier: GPL-3.0-or-later
// An export's answers for tests that only look at what lands on disk: clashes
// are skipped (and counted), nothing stops it, and every item's outcome is
// kept.
#ifndef GLIDEPATH_TESTS_CORE_EXPORT_QUIET_EXCHANGE_H
#define GLIDEPATH_TESTS_CORE_EXPORT_QUIET_EXCHANGE_H

#include <vector>

#include "core/export/export_engine.h"

class QuietExchange : public ExportExchange {
 public:
  void CurrentFile(const ExportPosition&) override {}
  void FileExists(FileExistData& question) override {
    ++questions;
    question.action = kCopyRuleSkip;
  }
  void ProgressStep(const ExportProgress&) override {}
  void Finished(const ExportSummary&) override {}
  bool StopRequested() override { return false; }
  void Settled(const ExportItemInfo&, const ExportOutcome& outcome) override {
    outcomes.push_back(outcome);
  }
  std::vector<ExportOutcome> outcomes;
  /// The file-exists questions asked.
  int questions = 0;
};

#endif
