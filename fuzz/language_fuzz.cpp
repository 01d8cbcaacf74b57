// SPDX-License-Identifier: GPL-3.0-or-later
// The language file: the code read from it, and what the program makes of
// that code.
#include <algorithm>

#include "core/domain/domain_language.h"
#include "core/util/zl_app_path.h"
#include "fuzz_support.h"

// Stores each input as the program's language file, reads the code back and requires the number
// that parsing the input's first eight bytes gives. The code then goes through both lookups.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path(ZLAppPath::GetLanguageFilePath().utf8_str());
  fuzz::WriteBytes(path, data, size);
  int code = -1;
  fuzz::Check(DomainLanguage::ReadLanguageFile(&code), "the language file was not found");
  fuzz::Check(code == DomainLanguage::ParseLanguageCode(reinterpret_cast<const char*>(data),
                                                        std::min<size_t>(size, 8)),
              "the file's code differs from its bytes'");
  // The check above never gives the parser more than eight bytes, so longer input reaches it here.
  DomainLanguage::ParseLanguageCode(reinterpret_cast<const char*>(data), size);
  DomainLanguage::ToToolkitLanguage(code);
  DomainLanguage::CanonicalName(code);
  return 0;
}
