// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DOMAIN_DOMAIN_OPTION_H
#define GLIDEPATH_CORE_DOMAIN_DOMAIN_OPTION_H

#include <array>
#include <chrono>
#include <string>

#include <wx/string.h>
#include <wx/xml/xml.h>

#include "core/thread/report_target.h"
#include "core/thread/worker_group.h"

class wxInputStream;

/// The product's web addresses, read from the URL file, and the update check
/// that fetches the version file named by one of them.
class DomainOption {
 public:
  /// Positions of the entries in the URL file.
  enum Entry {
    kHelpPage = 1,
    kSecondEntry = 2,
    kSupportPage = 3,
    kFourthEntry = 4,
    kUpdateFile = 5,
    kDownloadPage = 6,
  };

  /// A request that has not answered within this time counts as failed.
  static constexpr std::chrono::seconds kRequestTimeout{15};

  DomainOption();
  explicit DomainOption(const wxString& path);
  virtual ~DomainOption();

  void SetFilePath(const wxString& path);
  /// Reads the entries; true only when all six were present.
  bool init();
  /// True when the file exists, loads as UTF-8 XML and has a root element.
  bool CheckIntegrity();

  /// Entry 1 to 6 of the URL file; empty when missing or out of range.
  const wxString& entry(int position) const;

  /// Fetches the version file on a worker of `workers`, unless one is
  /// running already. The result, the remote version or empty when the
  /// check failed, reaches the window of `report` as a queued
  /// wxEVT_CHECK_FOR_UPDATE command event, which travels up to the main
  /// window. A stopped check is abandoned and reports nothing.
  void StartCheckVersionNoForUpdate(WorkerGroup& workers, ReportLink report);

  /// Downloads `url` over HTTP or HTTPS (certificates checked) into `body`;
  /// false on any failure, an HTTP error status, when `timeout` passes or
  /// once `stop` is asked.
  static bool ReadHttpURL(const wxString& url, std::string* body,
                          std::chrono::milliseconds timeout = kRequestTimeout,
                          const StopToken& stop = StopToken());
  /// The version of this product listed in the XML of `stream`; empty when
  /// the stream is not XML, lists no version for it, or is far larger or
  /// more deeply nested than a version file.
  static wxString CreateXmlFromInputStream(wxInputStream& stream);
  /// Download and lookup together, as the worker runs them.
  static wxString FetchVersionNo(const wxString& url,
                                 std::chrono::milliseconds timeout = kRequestTimeout,
                                 const StopToken& stop = StopToken());

  /// The version that the last record naming `name` exactly lists after it.
  static wxString GetVersionNo(const wxXmlDocument& document, const wxString& name);
  /// Negative when `first` is older than `second`, zero when equal, positive
  /// when newer; dotted components are compared as numbers.
  static int CompareVersion(const wxString& first, const wxString& second);

 private:
  wxString file_path_;
  wxXmlDocument document_;
  std::array<wxString, 6> entries_;
};

#endif
