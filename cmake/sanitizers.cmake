# A build folder whose C and C++ code runs under sanitizers: -DVARNOK_SANITIZERS=address,undefined.
# Every report ends the process at once (no recovery), so a test that trips one fails.
# -DVARNOK_FUZZ=ON also builds the fuzz targets (tests/fuzz); the code they reach is then compiled
# with the fuzzer's coverage counters, which the other tests of the folder ignore.
set(VARNOK_SANITIZERS "" CACHE STRING "Sanitizers to build with (e.g. address,undefined); empty for none")
option(VARNOK_FUZZ "Build the fuzz targets (Clang, with VARNOK_SANITIZERS)" OFF)

if(VARNOK_SANITIZERS)
  set(varnok_instrumentation ${VARNOK_SANITIZERS})
  if(VARNOK_FUZZ)
    string(APPEND varnok_instrumentation ",fuzzer-no-link")
  endif()
  # Line tables only: the reports name files and lines, at a fraction of full debug information's cost.
  # tests/sanitizers/ignored_checks.txt: single checks left out of single third-party headers, each with its reason.
  add_compile_options(-fsanitize=${varnok_instrumentation} -fno-sanitize-recover=all -fno-omit-frame-pointer
    -gline-tables-only -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/tests/sanitizers/ignored_checks.txt)
  add_link_options(-fsanitize=${VARNOK_SANITIZERS})
  # Every program of the folder writes its reports into one folder, which scripts/sanitized checks.
  set(VARNOK_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.c.in ${CMAKE_BINARY_DIR}/sanitizer_options.c @ONLY)
  add_library(varnok_sanitizer_options OBJECT ${CMAKE_BINARY_DIR}/sanitizer_options.c)
  link_libraries(varnok_sanitizer_options)
elseif(VARNOK_FUZZ)
  message(FATAL_ERROR "VARNOK_FUZZ needs VARNOK_SANITIZERS")
endif()
