// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DOMAIN_DOMAIN_LANGUAGE_H
#define GLIDEPATH_CORE_DOMAIN_DOMAIN_LANGUAGE_H

#include <array>

#include <wx/string.h>

/// Interface languages. The codes are what the language file stores and what
/// the language menu items use as ids; they are mapped to the toolkit's own
/// identifiers, which differ, so that every language file keeps its meaning.
class DomainLanguage {
 public:
  DomainLanguage() = delete;

  static constexpr int kSystem = 0;
  static constexpr int kChineseSimplified = 46;
  static constexpr int kChineseTraditional = 47;
  static constexpr int kEnglish = 58;
  static constexpr int kFrench = 80;
  static constexpr int kGerman = 89;
  static constexpr int kItalian = 110;
  static constexpr int kJapanese = 112;

  static const std::array<int, 7> match_la_;

  /// Writes the code to the language file.
  static void SetDefaultLanguage(int code);
  /// True and the code when the language file exists; a file without leading
  /// digits gives 0, one that cannot be read English.
  static bool ReadLanguageFile(int* code);
  /// The code of the leading decimal digits (blanks and a sign allowed) of at
  /// most the first 8 bytes; 0 when there are none.
  static int ParseLanguageCode(const char* bytes, size_t length);

  /// The toolkit's identifier for a code; the system's language for 0 and for
  /// codes this program does not offer.
  static int ToToolkitLanguage(int code);
  /// The code for a toolkit identifier, 0 when this program does not offer it.
  static int FromToolkitLanguage(int toolkit_language);
  /// The locale name under which the catalogue of a code is installed ("de_DE").
  static wxString CanonicalName(int code);
};

#endif
