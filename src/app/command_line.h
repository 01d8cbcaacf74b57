// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line as it is read before the toolkit starts, so
// that --help and --version answer without a window or a display, and a
// usage error ends the program with status 2.
#ifndef GLIDEPATH_APP_COMMAND_LINE_H
#define GLIDEPATH_APP_COMMAND_LINE_H

#include <string>

namespace command_line {

/// One of the program's own options.
struct Option {
  const char* name;   // without the leading "--"
  const char* value;  // the value's name; null for a switch
  const char* help;
};

/// The options the program takes, for the toolkit's parser and the usage.
constexpr int kOptionCount = 3;
extern const Option kOptions[kOptionCount];

/// The usage text, as --help prints it.
std::string Usage();
/// What --version prints.
std::string VersionText();

constexpr int kStart = -1;
/// Answers --help and --version on standard output (0) and refuses an
/// unknown option or argument on standard error (2); kStart when the
/// program is to start. The toolkit's own options (GTK's --display and the
/// like) pass.
int Answer(int argc, char** argv);

}  // namespace command_line

#endif
