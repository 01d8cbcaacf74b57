# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_DIR=... -DDATA_DIR=... -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component assets --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()

set(app "${PREFIX}/${APP_DIR}")
foreach(file IN ITEMS
    "${app}/Themes/default.zip" "${app}/Themes/face.xml" "${app}/option.cfg"
    "${PREFIX}/${DATA_DIR}/icons/hicolor/256x256/apps/ardentix-glidepath.png"
    "${PREFIX}/${DATA_DIR}/applications/ardentix-glidepath.desktop")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/${DATA_DIR}/applications/ardentix-glidepath.desktop" entry)
# The prefix has a blank, so the program path must be quoted.
foreach(expected IN ITEMS
    "Name=Ardentix Glidepath" "Exec=\"${app}/bin/glidepath\"" "Icon=ardentix-glidepath")
  if(NOT expected IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks '${expected}':\n${entry}")
  endif()
endforeach()
