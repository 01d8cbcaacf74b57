# SPDX-License-Identifier: GPL-3.0-or-later
# Install-time step: writes the desktop entry with the program's final path.
# In: GLIDEPATH_INSTALL_APPDIR, desktop_entry_in, desktop_entry; CMAKE_INSTALL_PREFIX as the
# install run sets it (DESTDIR is not part of the path the entry names).
set(app_dir "${GLIDEPATH_INSTALL_APPDIR}")
if(NOT IS_ABSOLUTE "${app_dir}")
  set(app_dir "${CMAKE_INSTALL_PREFIX}/${app_dir}")
endif()
set(exec "${app_dir}/bin/glidepath")

# The Exec key's own rules: "%" is a field code unless doubled; a path with reserved characters
# is quoted, and inside quotes \ " ` $ take a backslash, which the key's string escaping then
# doubles again.
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[] \t\n\"'\\\\<>~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()

set(GLIDEPATH_DESKTOP_EXEC "${exec}")
configure_file("${desktop_entry_in}" "${desktop_entry}" @ONLY)
