// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_language.h"

#include <climits>
#include <cstring>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/language.h>
#include <wx/log.h>

#include "core/util/zl_app_path.h"

// Maps the program's language codes to toolkit identifiers and locale names, and keeps the chosen
// code as decimal text in the language file. One table serves the mapping in both directions; what
// it does not list becomes the toolkit's default, kSystem or an empty name. ReadLanguageFile hands
// back the parsed number without looking it up in the table.
const std::array<int, 7> DomainLanguage::match_la_ = {
    kGerman, kEnglish, kFrench, kItalian, kJapanese, kChineseSimplified, kChineseTraditional};

namespace {

struct LanguageRow {
  int code;
  int toolkit;
  const char* canonical;
};

// kSystem has no row, so FindCode returns null for it and ToToolkitLanguage answers
// wxLANGUAGE_DEFAULT.
const LanguageRow kLanguages[] = {
    {DomainLanguage::kChineseSimplified, wxLANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"},
    {DomainLanguage::kChineseTraditional, wxLANGUAGE_CHINESE_TRADITIONAL, "zh_TW"},
    {DomainLanguage::kGerman, wxLANGUAGE_GERMAN, "de_DE"},
    {DomainLanguage::kEnglish, wxLANGUAGE_ENGLISH, "en_GB"},
    {DomainLanguage::kFrench, wxLANGUAGE_FRENCH, "fr_FR"},
    {DomainLanguage::kItalian, wxLANGUAGE_ITALIAN, "it_IT"},
    {DomainLanguage::kJapanese, wxLANGUAGE_JAPANESE, "ja_JP"},
};

const LanguageRow* FindCode(int code) {
  for (const LanguageRow& row : kLanguages) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

void DomainLanguage::SetDefaultLanguage(int code) {
  // A language file that cannot be written is not worth a message box.
  wxLogNull quiet;
  // Opening with "wb" empties the file, so a shorter code leaves no digits of a longer one behind.
  wxFFile file(ZLAppPath::GetLanguageFilePath(), "wb");
  if (!file.IsOpened()) return;
  file.Write(wxString::Format("%d", code), wxConvUTF8);
}

bool DomainLanguage::ReadLanguageFile(int* code) {
  const wxString path = ZLAppPath::GetLanguageFilePath();
  // On this path `code` keeps the value the caller gave it.
  if (!wxFileExists(path)) return false;
  // A file that is there but cannot be read gives English, as a missing one
  // does; it is not rewritten, since it may only be out of reach for now.
  *code = kEnglish;
  wxLogNull quiet;
  wxFFile file(path, "rb");
  if (!file.IsOpened()) return true;
  // Not zero-terminated when full, so the length goes along to the parser. An empty file has
  // length 0 and parses to 0, which is kSystem.
  char bytes[8] = {};
  const size_t length = file.Read(bytes, sizeof bytes);
  if (file.Error()) return true;
  *code = ParseLanguageCode(bytes, length);
  return true;
}

int DomainLanguage::ParseLanguageCode(const char* bytes, size_t length) {
  size_t i = 0;
  // The C library's blanks, whatever locale is active.
  while (i < length && bytes[i] != '\0' && std::strchr(" \t\n\v\f\r", bytes[i]) != nullptr) ++i;
  bool negative = false;
  // Takes one sign at most: "-58" gives -58, but "--58" stops at the second sign and gives 0.
  if (i < length && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  long long value = 0;
  for (; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    value = value * 10 + (bytes[i] - '0');
    // Checked after each digit, so `value` cannot overflow however long the input is: 2147483647
    // passes, 2147483648 gives 0.
    if (value > INT_MAX) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

int DomainLanguage::ToToolkitLanguage(int code) {
  const LanguageRow* row = FindCode(code);
  return row != nullptr ? row->toolkit : wxLANGUAGE_DEFAULT;
}

int DomainLanguage::FromToolkitLanguage(int toolkit_language) {
  for (const LanguageRow& row : kLanguages) {
    // Only an exact match counts: wxLANGUAGE_GERMAN_SWISS gives kSystem, not kGerman.
    if (row.toolkit == toolkit_language) return row.code;
  }
  return kSystem;
}

wxString DomainLanguage::CanonicalName(int code) {
  const LanguageRow* row = FindCode(code);
  return row != nullptr ? wxString(row->canonical) : wxString();
}
