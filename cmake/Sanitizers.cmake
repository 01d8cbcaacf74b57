# SPDX-License-Identifier: GPL-3.0-or-later
# GLIDEPATH_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, =thread with ThreadSanitizer. Any report ends the
# program with a failure, so a test that provokes one fails.
# GLIDEPATH_FUZZ (clang only) builds the fuzz targets as libFuzzer programs:
# every object carries libFuzzer's coverage, under both sanitizers.
option(GLIDEPATH_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(GLIDEPATH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GLIDEPATH_FUZZ needs clang (CXX=clang++-14)")
  endif()
  set(GLIDEPATH_SANITIZE address CACHE STRING "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(GLIDEPATH_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined) or thread")
set_property(CACHE GLIDEPATH_SANITIZE PROPERTY STRINGS "" address thread)

if(GLIDEPATH_SANITIZE STREQUAL "address")
  set(GLIDEPATH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(GLIDEPATH_SANITIZE STREQUAL "thread")
  set(GLIDEPATH_SANITIZER_FLAGS -fsanitize=thread)
elseif(NOT GLIDEPATH_SANITIZE STREQUAL "")
  message(FATAL_ERROR "GLIDEPATH_SANITIZE is address, thread or empty, not ${GLIDEPATH_SANITIZE}")
endif()

if(GLIDEPATH_SANITIZER_FLAGS)
  add_compile_options(${GLIDEPATH_SANITIZER_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${GLIDEPATH_SANITIZER_FLAGS})
  # The program's own crash handler stays out of the sanitizers' way.
  add_compile_definitions(GLIDEPATH_SANITIZED=1)
endif()
