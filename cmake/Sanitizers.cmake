# GLIDEPATH_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, =thread with ThreadSanitizer. Any report ends the
# program with a failure, so a test that provokes one fails.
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
endif()
