# Writes the CTest tests of one test program, a test for each GoogleTest suite (all its tests in one
# process), or for each test of the suites named in SUITE_TESTS_ALONE. Run by CTest before the tests
# (through the include file that brk_add_suite_tests writes), whenever the program is newer than the
# list it wrote last.
#
# In: SUITE_TESTS_PROGRAM, SUITE_TESTS_OUTPUT, SUITE_TESTS_PREFIX, SUITE_TESTS_LABEL, SUITE_TESTS_TIMEOUT,
# SUITE_TESTS_WORKING_DIRECTORY, SUITE_TESTS_ENVIRONMENT, SUITE_TESTS_ALONE (a list of suite names).

execute_process(COMMAND "${SUITE_TESTS_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${SUITE_TESTS_WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SUITE_TESTS_PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

set(content "")
# One CTest test running the tests that `filter` selects.
macro(suite_tests_add name filter)
  string(APPEND content
         "add_test([==[${SUITE_TESTS_PREFIX}${name}]==] [==[${SUITE_TESTS_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${SUITE_TESTS_PREFIX}${name}]==] PROPERTIES LABELS [==[${SUITE_TESTS_LABEL}]==] "
         "TIMEOUT ${SUITE_TESTS_TIMEOUT} WORKING_DIRECTORY [==[${SUITE_TESTS_WORKING_DIRECTORY}]==] "
         "ENVIRONMENT [==[${SUITE_TESTS_ENVIRONMENT}]==])\n")
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(alone FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    # "Suite." or "Prefix/Suite.  # TypeParam = ...": a suite, which runs whole unless it is disabled
    # or its tests run alone.
    set(suite "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^.*/" "" bare "${suite}")
    set(alone FALSE)
    # (list(FIND), not if(IN_LIST): CTest runs this script without a policy version, and a policy set
    # here would leak into the CTest file that includes it.)
    list(FIND SUITE_TESTS_ALONE "${bare}" alone_at)
    if(NOT alone_at EQUAL -1)
      set(alone TRUE)
    elseif(NOT bare MATCHES "^DISABLED_")
      suite_tests_add("${suite}" "${suite}.*")
    endif()
  elseif(alone AND line MATCHES "^  ([^ ]+)")
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      suite_tests_add("${suite}.${test}" "${suite}.${test}")
    endif()
  endif()
endforeach()
file(WRITE "${SUITE_TESTS_OUTPUT}" "${content}")
