// SPDX-License-Identifier: GPL-3.0-or-later
// The version file that the update check downloads, and the comparison of
// the version it names with this program's. Input before a NUL byte, when
// there is one, is also compared as two versions: the order must not depend
// on which is named first.
#include <cstring>

#include <wx/mstream.h>

#include "core/domain/domain_option.h"
#include "fuzz_support.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wxMemoryInputStream stream(data, size);
  const wxString remote = DomainOption::CreateXmlFromInputStream(stream);
  DomainOption::CompareVersion(remote, GLIDEPATH_VERSION);

  const void* nul = std::memchr(data, 0, size);
  if (nul == nullptr) return 0;
  const size_t split = static_cast<const uint8_t*>(nul) - data;
  const wxString first = wxString::FromUTF8(reinterpret_cast<const char*>(data), split);
  const wxString second =
      wxString::FromUTF8(reinterpret_cast<const char*>(data) + split + 1, size - split - 1);
  const int forward = Sign(DomainOption::CompareVersion(first, second));
  const int backward = Sign(DomainOption::CompareVersion(second, first));
  fuzz::Check(forward == -backward, "versions ordered both ways");
  fuzz::Check(DomainOption::CompareVersion(first, first) == 0, "a version differs from itself");
  return 0;
}
