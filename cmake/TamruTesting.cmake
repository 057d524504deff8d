# One call declares a unit test program: its sources, the libraries it
# tests, and the prefix its GoogleTest cases carry in CTest.
#
#   tamru_add_test(tamru_scores_tests PREFIX "scores."
#                  SOURCES scores_test.cpp LIBRARIES tamru_scores)
include(GoogleTest)

function(tamru_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX" "SOURCES;LIBRARIES")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} tamru_test_support
                        GTest::gtest_main)
  gtest_discover_tests(${name} TEST_PREFIX "${ARG_PREFIX}")
endfunction()
