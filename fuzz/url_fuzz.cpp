// SPDX-License-Identifier: GPL-3.0-or-later
// The URL file of the application folder, read as the program reads it.
#include "core/domain/domain_option.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::MakeTempFolder() + "/option.cfg";
  fuzz::WriteBytes(path, data, size);
  DomainOption option(wxString::FromUTF8(path));
  if (option.CheckIntegrity()) option.init();
  for (int position = 0; position <= 7; ++position) option.entry(position).utf8_string();
  return 0;
}
