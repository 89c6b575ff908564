# kalvine_test(<name> <label> <sources...> LIBS <libs...>)
# Builds one Qt Test executable and registers it with CTest under a label:
# unit and gui run on Qt's offscreen platform, e2e on the display the test
# command provides (Xvfb), root only where network namespaces can be made.
function(kalvine_test name label)
  cmake_parse_arguments(PARSE_ARGV 2 T "" "" "LIBS")
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    KALVINE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KALVINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  # What an exit could not write goes to the user's state folder: the tests'
  # own, never the home of whoever runs them.
  set(env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
          "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state")
  if(label STREQUAL "unit" OR label STREQUAL "gui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${env}")
endfunction()
