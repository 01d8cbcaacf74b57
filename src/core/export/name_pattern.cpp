// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/name_pattern.h"

#include <ctime>

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include "core/category.h"
#include "core/export/export_names.h"

namespace name_pattern {
namespace {

// One piece of a pattern: literal text, or a field with its zero-padded width.
struct Token {
  // Tells how `text` is read: a field's name in lower case when true, otherwise characters that go
  // into the result as they are.
  bool field = false;
  wxString text;
  // 0 when the pattern gives none: no padding, except that months and days then take two digits.
  int width = 0;
};

// Expects the name in lower case, as Parse passes it. With kNone no name matches, so anything in
// braces is an unknown field there.
bool IsField(const wxString& name, PatternKind kind) {
  static const char* const kMusicFields[] = {"artist", "album", "title", "track", "year", "genre"};
  static const char* const kPictureFields[] = {"year", "month", "day"};
  if (kind == PatternKind::kMusic) {
    for (const char* field : kMusicFields) {
      if (name == field) return true;
    }
  } else if (kind == PatternKind::kPicture) {
    for (const char* field : kPictureFields) {
      if (name == field) return true;
    }
  }
  return false;
}

// A width of one or two digits, "02" or "2" alike; -1 for anything else.
int ParseWidth(const wxString& digits) {
  // Reached both without a colon and with nothing after it: "{track}" and "{track:}" mean the
  // same.
  if (digits.empty()) return 0;
  if (digits.length() > 2) return -1;
  int width = 0;
  for (wxUniChar c : digits) {
    if (c < '0' || c > '9') return -1;
    // "02" goes 0, then 0 * 10 + 2 = 2; the length check above keeps the result at 99 or less.
    width = width * 10 + static_cast<int>(c.GetValue() - '0');
  }
  return width;
}

// Splits a pattern into tokens. "{{" and "}}" stand for a brace. With
// `problem` null, what cannot be read is kept as literal text.
std::vector<Token> Parse(const wxString& pattern, PatternKind kind, wxString* problem) {
  // Literal characters gather in `literal` until a field or the end of the pattern flushes them as
  // one token. "{artist} - {track:2}" gives the field artist, the text " - " and the field track
  // with width 2.
  std::vector<Token> tokens;
  wxString literal;
  auto flush = [&tokens, &literal] {
    if (!literal.empty()) tokens.push_back({false, literal, 0});
    literal.clear();
  };
  for (size_t i = 0; i < pattern.length(); ++i) {
    const wxUniChar c = pattern[i];
    // Doubled braces are tested before a field can open, so "{{x}}" yields the text "{x}" and is
    // not looked up as a field.
    if ((c == '{' || c == '}') && i + 1 < pattern.length() && pattern[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    // A single "}" outside a field also lands here and is plain text, not a problem.
    if (c != '{') {
      literal += c;
      continue;
    }
    const size_t close = pattern.find('}', i + 1);
    if (close == wxString::npos) {
      if (problem != nullptr) {
        *problem = _("A \"{\" is not closed by a \"}\".");
        return {};
      }
      // With no closing brace ahead, the rest of the pattern is text; the flush after the loop
      // still stores it.
      literal += pattern.Mid(i);
      break;
    }
    const wxString inside = pattern.Mid(i + 1, close - i - 1);
    // Only the name is lowered, so "{Artist}" works, while the messages below quote what was
    // typed.
    const wxString name = inside.BeforeFirst(':').Lower();
    const int width =
        ParseWidth(inside.Find(':') == wxNOT_FOUND ? wxString() : inside.AfterFirst(':'));
    // A known name with an unusable width, such as "{track:abc}", is treated just like an unknown
    // name.
    if (!IsField(name, kind) || width < 0) {
      if (problem != nullptr) {
        // TRANSLATORS: %s is what the user wrote between braces in a pattern.
        *problem = wxString::Format(_("Unknown field {%s}."), inside);
        return {};
      }
      literal += pattern.Mid(i, close - i + 1);
    } else {
      // The text before the field has to be stored first, or the tokens would be out of order.
      flush();
      tokens.push_back({true, name, width});
    }
    // Moves to the closing brace; the loop's own step then passes it.
    i = close;
  }
  flush();
  return tokens;
}

// The width is a minimum and never cuts: 7 with width 2 gives "07", 2019 with width 2 stays
// "2019".
wxString Number(unsigned value, int width) { return wxString::Format("%0*u", width, value); }

// Trimming only decides whether the value is blank; a value that is not blank comes back with its
// outer blanks, which Render removes at the ends of the whole text.
wxString OrStandIn(const wxString& value, const wxString& stand_in) {
  wxString trimmed = value;
  trimmed.Trim(true).Trim(false);
  return trimmed.empty() ? stand_in : value;
}

// Handles the names IsField allows for music. The last return takes track without a test, so a
// field added there needs its own branch before it.
wxString MusicValue(const Token& token, const ExportItemInfo& item) {
  const ItemFields& fields = item.fields;
  if (token.text == "artist") return OrStandIn(fields.artist, _("Unknown Artist"));
  if (token.text == "album") return OrStandIn(fields.album, _("Unknown Album"));
  if (token.text == "genre") return OrStandIn(fields.genre, _("Unknown Genre"));
  if (token.text == "title") return item.title;
  if (token.text == "year") {
    return fields.year != 0 ? Number(fields.year, token.width) : _("Unknown Year");
  }
  // A missing track number leaves no number; the blanks around it are trimmed.
  return fields.track != 0 ? Number(fields.track, token.width) : wxString();
}

wxString PictureValue(const Token& token, const ExportItemInfo& item) {
  struct tm local = {};
  const time_t when = static_cast<time_t>(item.fields.date);
  // The calendar day is that of this computer's time zone. A date of 0 is unknown and must not
  // come out as 1970.
  const bool known = item.fields.date > 0 && localtime_r(&when, &local) != nullptr;
  if (token.text == "year") {
    return known ? Number(static_cast<unsigned>(local.tm_year + 1900), token.width)
                 : _("Unknown Year");
  }
  // Months and days sort as numbers only with two digits.
  const int width = token.width != 0 ? token.width : 2;
  if (token.text == "month") {
    return known ? Number(static_cast<unsigned>(local.tm_mon + 1), width) : _("Unknown Month");
  }
  return known ? Number(static_cast<unsigned>(local.tm_mday), width) : _("Unknown Day");
}

// Turns one pattern, or one folder part of it, into text for an item. Parsing with a null problem
// means that a faulty pattern still yields a name, with the unreadable piece left in it. For
// "{track:2} {title}" and an item without a track number, the text starts with a blank, which the
// final trim removes.
wxString Render(const wxString& pattern, PatternKind kind, const ExportItemInfo& item) {
  wxString text;
  for (const Token& token : Parse(pattern, kind, nullptr)) {
    if (!token.field) {
      text += token.text;
    } else {
      text += kind == PatternKind::kMusic ? MusicValue(token, item) : PictureValue(token, item);
    }
  }
  return text.Trim(true).Trim(false);
}

// A pattern of blanks counts as not set, the same as an empty one.
bool IsOff(const wxString& pattern) {
  wxString trimmed = pattern;
  return trimmed.Trim(true).Trim(false).empty();
}

const wxString& FolderPattern(const NamePatterns& patterns, PatternKind kind) {
  // Static because the function returns a reference, which must outlive the call.
  static const wxString kNone;
  return kind == PatternKind::kMusic     ? patterns.music_folder
         : kind == PatternKind::kPicture ? patterns.picture_folder
                                         : kNone;
}

}  // namespace

// Video, podcasts, audiobooks and ringtones share the music fields. A category not listed gets
// kNone, for which Folders returns no folders and Title keeps the item's own title.
PatternKind KindOf(int32_t category) {
  switch (category) {
    case kCategoryMusic:
    case kCategoryMovies:
    case kCategoryTVShows:
    case kCategoryPodcasts:
    case kCategoryAudiobooks:
    case kCategoryRingtones:
      return PatternKind::kMusic;
    case kCategoryCameraRoll:
    case kCategoryPhotos:
      return PatternKind::kPicture;
    default:
      return PatternKind::kNone;
  }
}

// Empty when the pattern can be read; otherwise the message for the first fault from the left,
// since Parse stops there.
wxString Problem(const wxString& pattern, PatternKind kind) {
  wxString problem;
  Parse(pattern, kind, &problem);
  return problem;
}

// Returns the folders from the outermost inwards, none when the pattern is off. The pattern is
// split before any value is filled in: "{artist}/{album}" renders as two parts, each made into a
// folder name by SubFolderName.
std::vector<std::string> Folders(const NamePatterns& patterns, PatternKind kind,
                                 const ExportItemInfo& item) {
  std::vector<std::string> folders;
  const wxString& pattern = FolderPattern(patterns, kind);
  if (IsOff(pattern)) return folders;
  // The pattern's own "/" separates folders; one inside a value never does.
  wxStringTokenizer parts(pattern, "/", wxTOKEN_STRTOK);
  while (parts.HasMoreTokens()) {
    const wxString part = parts.GetNextToken();
    // Parts of blanks only are dropped here; the tokenizer already passes over empty ones, as in
    // "a//b".
    if (IsOff(part)) continue;
    folders.push_back(export_names::SubFolderName(Render(part, kind, item), true));
  }
  return folders;
}

wxString Title(const NamePatterns& patterns, PatternKind kind, const ExportItemInfo& item) {
  // Pictures keep their own title whatever the patterns say, as only music has a name pattern.
  if (kind != PatternKind::kMusic || IsOff(patterns.music_name)) return item.title;
  return Render(patterns.music_name, kind, item);
}

ExportItemInfo SampleItem(PatternKind kind) {
  ExportItemInfo item;
  if (kind == PatternKind::kPicture) {
    item.path = "DCIM/100APPLE/IMG_0042.JPG";
    item.title = "IMG_0042";
    // Made from local time and turned back to local time by PictureValue, so the sample shows 15
    // March in every time zone.
    item.fields.date = LocalMoment(2024, 3, 15, 14, 30);
    return item;
  }
  item.path = "iTunes_Control/Music/F07/QXZT.mp3";
  item.title = "Silver Morning";
  item.fields.artist = "Mira Solberg";
  item.fields.album = "Tide Tables";
  item.fields.genre = "Jazz";
  item.fields.track = 7;
  item.fields.year = 2019;
  return item;
}

// Gives either the first problem found, the folder pattern's before the name pattern's, or the
// path the sample item would get. The caller receives both as plain text.
wxString Preview(const wxString& folder_pattern, const wxString& name_pattern, PatternKind kind) {
  for (const wxString* pattern : {&folder_pattern, &name_pattern}) {
    const wxString problem = Problem(*pattern, kind);
    if (!problem.empty()) return problem;
  }
  NamePatterns patterns;
  // Both folder patterns are set because FolderPattern picks one by kind; the other is not read.
  patterns.music_folder = patterns.picture_folder = folder_pattern;
  patterns.music_name = name_pattern;
  const ExportItemInfo item = SampleItem(kind);
  wxString shown;
  for (const std::string& folder : Folders(patterns, kind, item)) {
    shown += wxString::FromUTF8(folder) + "/";
  }
  return shown + wxString::FromUTF8(export_names::FileName(Title(patterns, kind, item), item.path));
}

}  // namespace name_pattern
