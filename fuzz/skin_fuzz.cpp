// SPDX-License-Identifier: GPL-3.0-or-later
// The skin description, read from a file as at start-up, then every value
// it defined looked up as the windows look them up.
#include <vector>

#include "core/domain/domain_face.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::MakeTempFolder() + "/face.xml";
  fuzz::WriteBytes(path, data, size);
  gFaceConfigMap.clear();
  fuzz::Check(DomainFace::LoadFace(wxString::FromUTF8(path)) == 0, "the skin file did not open");
  std::vector<wxString> keys;
  for (const auto& entry : gFaceConfigMap) {
    fuzz::Check(entry.second != nullptr, "a skin key without a value");
    keys.push_back(entry.first);
  }
  for (const wxString& key : keys) {
    DomainFace::GetRect(key);
    DomainFace::GetColour(key);
  }
  gFaceConfigMap.clear();
  return 0;
}
