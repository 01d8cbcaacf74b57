# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DIN=... -DOUT=... [-DSCDOC=...] -P gzip_file.cmake
# Writes OUT as IN compressed the way Debian wants it (best compression, no
# name or time stamp, so the same input gives the same bytes); with SCDOC, IN
# is a manual page source, written as roff beside OUT (OUT less ".gz") first.
if(SCDOC)
  string(REGEX REPLACE "\\.gz$" "" page "${OUT}")
  execute_process(COMMAND "${SCDOC}" INPUT_FILE "${IN}" OUTPUT_FILE "${page}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE "${page}")
    message(FATAL_ERROR "scdoc failed on ${IN}")
  endif()
  set(IN "${page}")
endif()
execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}.part"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
file(RENAME "${OUT}.part" "${OUT}")
