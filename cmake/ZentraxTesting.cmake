# zentrax_add_test(NAME SOURCES ... [LIBS ...]): one GoogleTest executable in tests/, its cases
# registered with CTest one by one and run headless. Each executable points its state and
# configuration folders at a temporary folder of its own (support/test_environment.cpp).
include(GoogleTest)

function(zentrax_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  target_link_libraries(${name} PRIVATE zentrax::test_support GTest::gtest_main ${ARG_LIBS}
                        zentrax::warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Under Wine (the windows preset) a cold start takes seconds.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
