# Run by ctest as it starts, once for each test program (through the file tests/CMakeLists.txt
# writes for it): one ctest test for each test suite the program lists, or for each run of at most
# SUITE_CHUNK of a suite's cases, so the cases of a suite share one process. A process of its own
# for every case cost more than the cases themselves: the program's start, the GL context and the
# shaders the software driver compiles afresh in every process.
#
# Set by the including file: SUITE_PROGRAM, SUITE_LAUNCHER (a list: the launcher and its
# arguments), SUITE_FOLDER (the prefix of the tests' names), SUITE_CHUNK (0: whole suites),
# SUITE_WEIGHT (a case's cost relative to the others', so that ctest starts the long runs first),
# SUITE_HEAVY (suites whose cases weigh as much as the application's),
# SUITE_WORKING_DIRECTORY, SUITE_SETTINGS_FILE (the including file) and SUITE_LIST_FILE (where
# the listing's tests are kept until the program is built again).

if(NOT EXISTS "${SUITE_PROGRAM}")
  add_test("${SUITE_FOLDER}.NOT_BUILT" "${SUITE_PROGRAM}")
  return()
endif()

# Listed again once the program, its settings or this script have changed.
set(listed_again FALSE)
foreach(input "${SUITE_PROGRAM}" "${SUITE_SETTINGS_FILE}" "${CMAKE_CURRENT_LIST_FILE}")
  if(NOT EXISTS "${SUITE_LIST_FILE}" OR "${input}" IS_NEWER_THAN "${SUITE_LIST_FILE}")
    set(listed_again TRUE)
  endif()
endforeach()
if(listed_again)
  execute_process(COMMAND ${SUITE_LAUNCHER} "${SUITE_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${SUITE_WORKING_DIRECTORY}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
                  TIMEOUT 600)
  if(NOT result EQUAL 0)
    # A program that cannot even list its cases fails the run under its own name.
    add_test("${SUITE_FOLDER}.LIST_FAILED" "${SUITE_PROGRAM}" --gtest_list_tests)
    message(WARNING "${SUITE_PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
    return()
  endif()

  # The listing: a suite's line ("Suite." or "Prefix/Suite."), then its cases indented by two
  # blanks; a parameterised one carries a comment after its name.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " +#.*$" "" line "${line}")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite})
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
      list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    if(count EQUAL 0)
      continue()
    endif()
    # Runs of the suite's cases: the whole suite by its pattern, or named runs of SUITE_CHUNK.
    set(runs)
    if(SUITE_CHUNK EQUAL 0 OR count LESS_EQUAL SUITE_CHUNK)
      set(run_filter_0 "${suite}.*")
      set(run_count_0 ${count})
      list(APPEND runs 0)
    else()
      set(index 0)
      foreach(case IN LISTS cases_${suite})
        math(EXPR run "${index} / ${SUITE_CHUNK}")
        math(EXPR place "${index} % ${SUITE_CHUNK}")
        if(place EQUAL 0)
          list(APPEND runs ${run})
          set(run_filter_${run} "${suite}.${case}")
          set(run_count_${run} 0)
        else()
          string(APPEND run_filter_${run} ":${suite}.${case}")
        endif()
        math(EXPR run_count_${run} "${run_count_${run}} + 1")
        math(EXPR index "${index} + 1")
      endforeach()
    endif()
    list(LENGTH runs run_total)
    foreach(run IN LISTS runs)
      set(name "${SUITE_FOLDER}.${suite}")
      if(run_total GREATER 1)
        math(EXPR number "${run} + 1")
        string(APPEND name ".${number}")
      endif()
      set(weight ${SUITE_WEIGHT})
      list(FIND SUITE_HEAVY "${suite}" heavy)
      if(NOT heavy EQUAL -1)
        set(weight 30)
      endif()
      math(EXPR cost "${run_count_${run}} * ${weight}")
      # Generous: a case may take a minute under the sanitizers on a loaded machine, a heavy one
      # ten; a hang is still ended inside the run.
      set(per_case 60)
      if(weight GREATER 1)
        set(per_case 600)
      endif()
      math(EXPR timeout "300 + ${per_case} * ${run_count_${run}}")
      if(timeout GREATER 1800)
        set(timeout 1800)
      endif()
      set(command)
      foreach(word IN LISTS SUITE_LAUNCHER ITEMS "${SUITE_PROGRAM}")
        string(APPEND command " [==[${word}]==]")
      endforeach()
      string(APPEND script
        "add_test([==[${name}]==]${command} [==[--gtest_filter=${run_filter_${run}}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES\n"
        "  WORKING_DIRECTORY [==[${SUITE_WORKING_DIRECTORY}]==] TIMEOUT ${timeout} COST ${cost}\n"
        # A filter that selects nothing (a case renamed since the listing) passes unchecked.
        "  FAIL_REGULAR_EXPRESSION [==[0 tests from 0 test suites ran]==])\n")
    endforeach()
  endforeach()
  file(WRITE "${SUITE_LIST_FILE}" "${script}")
endif()
include("${SUITE_LIST_FILE}")
