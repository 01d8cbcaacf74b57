# SPDX-License-Identifier: GPL-3.0-or-later
# Translation catalogue chores, run with `cmake -P`:
#   -DMODE=extract  SOURCE_DIR=<repo> TEMPLATE=<pot>       every translatable text of src/ into the template
#   -DMODE=update   ... PO_FILES=<a.po|b.po>               extract, then merge the template into each catalogue
#   -DMODE=check    ... PO_FILES=<a.po|b.po>               extract, then fail unless every catalogue
#                                                          translates every text of the template
# The programs come in as XGETTEXT, MSGMERGE, MSGATTRIB and MSGCMP.

cmake_minimum_required(VERSION 3.25)

function(extract_template)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
  list(SORT sources)
  get_filename_component(template_dir ${TEMPLATE} DIRECTORY)
  file(MAKE_DIRECTORY ${template_dir})
  execute_process(
    COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8
      -k_ -kwxGetTranslation -kwxTRANSLATE
      -kwxPLURAL:1,2 -kwxGETTEXT_IN_CONTEXT:1c,2 -kwxTRANSLATE_IN_CONTEXT:1c,2
      --add-comments=TRANSLATORS --add-location=file
      --package-name=glidepath
      --msgid-bugs-address=https://www.ardentix.example/support/glidepath/
      --directory=${SOURCE_DIR} --output=${TEMPLATE}.new ${sources}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed")
  endif()
  # Keep the template's time stamp when its texts are unchanged, so that
  # nothing downstream rebuilds for nothing.
  if(EXISTS ${TEMPLATE})
    file(READ ${TEMPLATE} old)
    file(READ ${TEMPLATE}.new new)
    string(REGEX REPLACE "\"POT-Creation-Date:[^\n]*\n" "" old "${old}")
    string(REGEX REPLACE "\"POT-Creation-Date:[^\n]*\n" "" new "${new}")
    if(old STREQUAL new)
      file(REMOVE ${TEMPLATE}.new)
      return()
    endif()
  endif()
  file(RENAME ${TEMPLATE}.new ${TEMPLATE})
endfunction()

extract_template()
string(REPLACE "|" ";" PO_FILES "${PO_FILES}")

if(MODE STREQUAL "update")
  foreach(po IN LISTS PO_FILES)
    execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none
      --add-location=file ${po} ${TEMPLATE} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "msgmerge failed for ${po}")
    endif()
    # Texts the sources no longer use are dropped, not kept as obsolete entries.
    execute_process(COMMAND ${MSGATTRIB} --no-obsolete --add-location=file
      --output-file=${po} ${po} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "msgattrib failed for ${po}")
    endif()
  endforeach()
elseif(MODE STREQUAL "check")
  set(failed "")
  foreach(po IN LISTS PO_FILES)
    # msgcmp fails on a text of the template that the catalogue lacks, leaves
    # untranslated or marks fuzzy.
    execute_process(COMMAND ${MSGCMP} ${po} ${TEMPLATE}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
      string(REGEX REPLACE "[^\n]*warning: this message is not used\n" "" out "${out}")
      message("${out}")
      list(APPEND failed ${po})
    endif()
  endforeach()
  if(failed)
    message(FATAL_ERROR "Catalogues missing translations: ${failed}\n"
      "Run the language_update target, translate the new texts, and build again.")
  endif()
elseif(NOT MODE STREQUAL "extract")
  message(FATAL_ERROR "Unknown MODE '${MODE}'")
endif()
