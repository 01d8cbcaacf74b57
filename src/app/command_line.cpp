// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

namespace command_line {

// Known checks the command line against this table, Usage prints it, and
// TransferApp::OnInitCmdLine registers it with the toolkit's parser. A new entry needs
// kOptionCount raised and its name handled in OnCmdLineParsed.
const Option kOptions[kOptionCount] = {
    {"device", "DIR", "open the media folder DIR as a device (repeatable)"},
    {"no-device-watch", nullptr,
     "detect devices only at start and on Refresh, not when they come and go"},
    {"demo", nullptr, "make a demo device in a temporary folder and open it"},
};

namespace {

// GTK takes these out of the command line before the program reads it;
// those that end in "=" take a value, given after "=" or as the next word.
const char* const kToolkitOptions[] = {
    "display=",         "screen=",    "sync",          "gtk-module=",
    "g-fatal-warnings", "gtk-debug=", "gtk-no-debug=", "gdk-debug=",
    "gdk-no-debug=",    "class=",     "name=",         "verbose",
};

// How many words the option in argv[i] takes (1 or 2); 0 when it is none of
// the known ones.
int Known(int argc, char** argv, int i) {
  // Answer calls this only for words that start with "--", so skipping two characters stays inside
  // the string.
  const char* arg = argv[i] + 2;
  const char* equals = strchr(arg, '=');
  // Comparing lengths as well as characters rules out abbreviations: "device=/tmp" gives 6 and
  // matches "device", while "dev" does not.
  const size_t length = equals != nullptr ? static_cast<size_t>(equals - arg) : strlen(arg);
  auto takes = [&](const char* name, bool value) -> int {
    if (strlen(name) != length || strncmp(name, arg, length) != 0) return 0;
    // A switch given a value, as in "--demo=1", is refused.
    if (!value) return equals == nullptr ? 1 : 0;
    if (equals != nullptr) return 1;
    // The next word is taken whatever it looks like; with none left, the value is missing.
    return i + 1 < argc ? 2 : 0;
  };
  for (const Option& option : kOptions) {
    if (const int words = takes(option.name, option.value != nullptr)) return words;
  }
  for (const char* option : kToolkitOptions) {
    // For "screen=" this is 6, the index of the "="; for "sync" it is 4, the index of the
    // terminating null.
    const size_t name_length = strcspn(option, "=");
    const std::string name(option, name_length);
    if (const int words = takes(name.c_str(), option[name_length] == '=')) return words;
  }
  return 0;
}

}  // namespace

std::string Usage() {
  std::string text =
      "usage: glidepath [--device DIR]... [--no-device-watch] [--demo]\n"
      "       glidepath --help | --version\n\n";
  for (const Option& option : kOptions) {
    std::string name = std::string("--") + option.name;
    if (option.value != nullptr) name += std::string(" ") + option.value;
    // "--device DIR" has 12 characters and gets 8 spaces.
    text += "  " + name + std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') + option.help +
            "\n";
  }
  text += "\nGTK's own options (--display and the like) are taken as well.\n";
  return text;
}

std::string VersionText() { return std::string("glidepath ") + GLIDEPATH_VERSION + "\n"; }

int Answer(int argc, char** argv) {
  // A separate first pass lets --help win even after an unknown option.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (strcmp(arg, "--version") == 0) {
      fputs(VersionText().c_str(), stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const int words = strncmp(argv[i], "--", 2) == 0 ? Known(argc, argv, i) : 0;
    if (words == 0) {
      fprintf(
          stderr, "glidepath: %s: %s\n(glidepath --help shows the usage)\n",
          strncmp(argv[i], "-", 1) == 0 ? "unknown option or missing value" : "unexpected argument",
          argv[i]);
      return 2;
    }
    // The loop's own increment covers the first word, so a separate value is skipped unchecked.
    i += words - 1;
  }
  return kStart;
}

}  // namespace command_line
