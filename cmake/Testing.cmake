# SPDX-License-Identifier: GPL-3.0-or-later
# The test stack, found only when the tests are built.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_program(XVFB_RUN xvfb-run)

# glidepath_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [GUI])
# A GUI test runs under its own virtual X server; GUI tests share one lock so
# that synthetic input of one never lands in another's windows.
function(glidepath_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE GLIDEPATH_STAGE_DIR="${GLIDEPATH_STAGE_DIR}")
  if(ARG_GUI)
    if(NOT XVFB_RUN)
      message(FATAL_ERROR "xvfb-run is needed for the window tests")
    endif()
    # -noreset: a helper that connects and leaves (the accessibility bus's
    # launcher, D-Bus autolaunch) would otherwise reset the server just as
    # the program opens its display, which then fails.
    add_test(NAME ${name}
      COMMAND ${XVFB_RUN} -a -s "-noreset -screen 0 1600x1200x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      RESOURCE_LOCK xdisplay
      ENVIRONMENT "GDK_BACKEND=x11;NO_AT_BRIDGE=1"
      LABELS "gui;${ARG_LABELS}")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
