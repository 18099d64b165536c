# Every test has one kind, the label ctest picks it by:
#   unit  a test program on Qt's offscreen platform, quick
#   x11   a test program under a private Xvfb
#   e2e   a script that drives the real programs (tests/e2e/)
#   soak  a long bounded run
# and the label threads besides for what ThreadSanitizer runs (ctest -L threads).
# ./dev test quick runs the unit and x11 tests, ./dev test e2e the scripts.
#
# Two targets build what each set needs: test_programs every test program
# (no benchmark, no program only the scripts drive), e2e_programs what the
# scripts drive.

add_custom_target(test_programs)
add_custom_target(e2e_programs)

# The environment of every test: Qt is not built for the sanitizers, and the
# xcb platform leaves D-Bus memory behind at exit.
set(BASESTATION_TEST_ENV
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt-threads.supp:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/x11-leaks.supp")
# Runs a command with DISPLAY set to a private Xvfb of its own.
set(BASESTATION_XVFB_RUN ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh)

set(basestationTestKinds unit x11 e2e soak)

# The properties of a test of KIND: kind_labels, kind_timeout,
# kind_environment and kind_serial in the caller's scope.
macro(basestation_kind_properties)
  cmake_parse_arguments(kind "THREADS;SERIAL" "KIND;TIMEOUT" "" ${ARGN})
  if(NOT kind_KIND IN_LIST basestationTestKinds)
    message(FATAL_ERROR "a test's KIND is one of ${basestationTestKinds}, not '${kind_KIND}'")
  endif()
  set(kind_labels ${kind_KIND})
  if(kind_THREADS)
    list(APPEND kind_labels threads)
  endif()
  set(kind_timeout 120)
  if(kind_TIMEOUT)
    set(kind_timeout ${kind_TIMEOUT})
  endif()
  set(kind_environment ${BASESTATION_TEST_ENV})
  if(kind_KIND STREQUAL x11)
    list(APPEND kind_environment QT_QPA_PLATFORM=xcb)
  endif()
  set(kind_serial ${kind_SERIAL})
endmacro()

# basestation_set_test_kind(NAME KIND kind [THREADS] [SERIAL] [TIMEOUT s]):
# for a test made with add_test.
function(basestation_set_test_kind name)
  basestation_kind_properties(${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${kind_labels}" TIMEOUT ${kind_timeout}
    ENVIRONMENT "${kind_environment}" RUN_SERIAL ${kind_serial})
endfunction()

# basestation_discover_tests(TARGET [KIND unit|soak] [THREADS] [TIMEOUT s]):
# each GoogleTest case of TARGET a test of its own. The properties are set by
# a file ctest reads after the discovered list, since gtest_discover_tests
# would split a list-valued property (two labels, two variables) into
# properties of their own; a program not built yet gets them on its
# placeholder, so that a run that leaves its kind out leaves it out too.
function(basestation_discover_tests target)
  cmake_parse_arguments(ARG "" "KIND" "" ${ARGN})
  if(NOT ARG_KIND)
    set(ARG_KIND unit)
  endif()
  basestation_kind_properties(KIND ${ARG_KIND} ${ARG_UNPARSED_ARGUMENTS})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_cases)
  set(properties "LABELS \"${kind_labels}\" TIMEOUT ${kind_timeout} ENVIRONMENT \"${kind_environment}\"")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_kind.cmake)
  file(WRITE ${script}
    "if(${target}_cases)\n"
    "  set_tests_properties(\${${target}_cases} PROPERTIES ${properties})\n"
    "else()\n"
    "  set_tests_properties(${target}_NOT_BUILT PROPERTIES ${properties})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  add_dependencies(test_programs ${target})
endfunction()

# basestation_add_x11_test(TARGET [THREADS] [TIMEOUT s]): the whole of
# TARGET as one test under a private Xvfb.
function(basestation_add_x11_test target)
  add_test(NAME ${target} COMMAND ${BASESTATION_XVFB_RUN} $<TARGET_FILE:${target}>)
  basestation_set_test_kind(${target} KIND x11 ${ARGN})
  add_dependencies(test_programs ${target})
endfunction()

# basestation_add_e2e_test(NAME SCRIPT [PROGRAMS target...] [ARGS arg...]
#                          [SERIAL] [TIMEOUT s] [SKIP_RETURN_CODE n]):
# bash SCRIPT with the programs' paths, then ARGS.
function(basestation_add_e2e_test name script)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT;SKIP_RETURN_CODE" "PROGRAMS;ARGS" ${ARGN})
  set(command bash ${script})
  foreach(program ${ARG_PROGRAMS})
    list(APPEND command $<TARGET_FILE:${program}>)
    add_dependencies(e2e_programs ${program})
  endforeach()
  add_test(NAME ${name} COMMAND ${command} ${ARG_ARGS})
  set(kind KIND e2e)
  if(ARG_SERIAL)
    list(APPEND kind SERIAL)
  endif()
  if(ARG_TIMEOUT)
    list(APPEND kind TIMEOUT ${ARG_TIMEOUT})
  endif()
  basestation_set_test_kind(${name} ${kind})
  if(ARG_SKIP_RETURN_CODE)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${ARG_SKIP_RETURN_CODE})
  endif()
endfunction()
