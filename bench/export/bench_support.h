// SPDX-License-Identifier: GPL-3.0-or-later
// What the export benchmarks share: an exchange that answers nothing and a
// stopwatch.
#ifndef GLIDEPATH_BENCH_EXPORT_BENCH_SUPPORT_H
#define GLIDEPATH_BENCH_EXPORT_BENCH_SUPPORT_H

#include <chrono>

#include "core/export/export_engine.h"

class QuietExchange : public ExportExchange {
 public:
  void CurrentFile(const ExportPosition&) override {}
  void FileExists(FileExistData&) override {}
  void ProgressStep(const ExportProgress&) override {}
  void Finished(const ExportSummary&) override {}
  bool StopRequested() override { return false; }
};

inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#endif
