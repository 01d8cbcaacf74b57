// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/domain/domain_face.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <expat.h>

// Loads a skin description from XML into a global map and answers lookups of rectangles and
// colours from it. LoadFace feeds the file to expat, whose callbacks track the path of the open
// element and store one wxRect for an element with attributes. The map has no lock of its own, and
// lookups made before LoadFace find nothing.
FaceConfigMap gFaceConfigMap;

namespace {

using PathStack = std::vector<wxString>;

// The stack holds full paths: inside "/face/menu", the element text-normal-colour pushes
// "/face/menu/text-normal-colour", which is also its map key.
void XMLCALL StartElement(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* stack = static_cast<PathStack*>(user);
  const wxString parent = stack->empty() ? wxString() : stack->back();
  stack->push_back(parent + "/" + wxString::FromUTF8(name));
  // The push comes before this return because EndElement pops for every element, with or without
  // attributes.
  if (attributes == nullptr || attributes[0] == nullptr) return;

  auto rect = std::make_unique<wxRect>(0, 0, 0, 0);
  // Expat passes names and values alternately, ended by a null.
  for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
    const int value = std::atoi(attributes[i + 1]);
    if (std::strcmp(attributes[i], "x") == 0) {
      rect->x = value;
    } else if (std::strcmp(attributes[i], "y") == 0) {
      rect->y = value;
    } else if (std::strcmp(attributes[i], "width") == 0) {
      rect->width = value;
    } else {
      rect->height = value;
    }
  }
  // A repeated path replaces the earlier rectangle.
  gFaceConfigMap[stack->back()] = std::move(rect);
}

void XMLCALL EndElement(void* user, const XML_Char*) {
  auto* stack = static_cast<PathStack*>(user);
  if (!stack->empty()) stack->pop_back();
}

}  // namespace

int DomainFace::LoadFace(const wxString& path) {
  const wxScopedCharBuffer utf8 = path.utf8_str();
  FILE* file = std::fopen(utf8.data(), "rb");
  if (file == nullptr) return -1;

  PathStack stack;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &stack);
  XML_SetElementHandler(parser, StartElement, EndElement);

  char buffer[1024];
  size_t read = 0;
  // Expat keeps its state between blocks, so an element may straddle two of them.
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (XML_Parse(parser, buffer, static_cast<int>(read), XML_FALSE) == XML_STATUS_ERROR) {
      std::fprintf(stderr, "%s at line %lu ->%s\n", XML_ErrorString(XML_GetErrorCode(parser)),
                   static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)), utf8.data());
      break;
    }
  }
  // A file that ends early is not reported: only complete entries were stored.
  XML_Parse(parser, buffer, 0, XML_TRUE);
  XML_ParserFree(parser);
  std::fclose(file);
  return 0;
}

wxRect DomainFace::GetRect(const wxString& key) {
  auto it = gFaceConfigMap.find(key);
  return it != gFaceConfigMap.end() && it->second ? *it->second : wxRect(0, 0, 0, 0);
}

wxColour DomainFace::GetColour(const wxString& key, const wxColour& fallback) {
  // Tests for presence, since an undefined key would otherwise look the same as a defined black.
  return gFaceConfigMap.count(key) != 0 ? GetColour(key) : fallback;
}

wxColour DomainFace::GetColour(const wxString& key) {
  const wxRect rect = GetRect(key);
  // Keeps only the low byte of each value: 300 becomes 44.
  return wxColour(static_cast<unsigned char>(rect.x & 0xff),
                  static_cast<unsigned char>(rect.y & 0xff),
                  static_cast<unsigned char>(rect.width & 0xff), wxALPHA_OPAQUE);
}
