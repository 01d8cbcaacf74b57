// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GLIDEPATH_CORE_DOMAIN_DOMAIN_FACE_H
#define GLIDEPATH_CORE_DOMAIN_DOMAIN_FACE_H

#include <map>
#include <memory>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

struct FaceConfigMapCmp {
  bool operator()(const wxString& a, const wxString& b) const { return a.compare(b) < 0; }
};

/// Skin values by key ("/face/menu/text-normal-colour" ...), filled once at start-up.
using FaceConfigMap = std::map<wxString, std::unique_ptr<wxRect>, FaceConfigMapCmp>;
extern FaceConfigMap gFaceConfigMap;

class DomainFace {
 public:
  DomainFace() = delete;

  /// Reads the skin description into gFaceConfigMap: 0 when the file could be
  /// opened (even if its content was faulty), -1 when it could not.
  static int LoadFace(const wxString& path);

  /// The rectangle under `key`; all zero when the skin does not define it.
  static wxRect GetRect(const wxString& key);
  /// The colour under `key` (x red, y green, width blue); black when undefined.
  static wxColour GetColour(const wxString& key);
  /// The colour of `key`, or `fallback` when the skin does not define it.
  static wxColour GetColour(const wxString& key, const wxColour& fallback);
};

#endif
