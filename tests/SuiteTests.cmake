# Run by ctest as it starts, once for each test program (through the file tests/CMakeLists.txt
# writes for it): one ctest test for a few of the test suites the program lists together, for a
# heavy suite, or for each run of at most SUITE_CHUNK of a large suite's cases. A process of its
# own for every case cost more than the cases themselves: the program's start, the GL context and
# the shaders the software driver compiles afresh in every process.
#
# Set by the including file: SUITE_PROGRAM, SUITE_LAUNCHER (a list: the launcher and its
# arguments), SUITE_FOLDER (the prefix of the tests' names), SUITE_CHUNK (0: whole suites),
# SUITE_GROUP (the cases a run of whole suites gathers before it closes; 0: a suite to a run),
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

  # The runs: a suite's cases in runs of SUITE_CHUNK; a heavy suite alone; the other suites
  # gathered, in the listing's order, until a run holds SUITE_GROUP cases. A process costs more
  # than most suites' cases (the sanitizers' start and leak check, the GL driver's load), so small
  # suites share one; each run is labelled with its suites, so `ctest -L <suite>` still finds one.
  set(runs)
  set(open_run "")
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    if(count EQUAL 0)
      continue()
    endif()
    list(FIND SUITE_HEAVY "${suite}" heavy)
    if(NOT heavy EQUAL -1 OR (SUITE_CHUNK GREATER 0 AND count GREATER SUITE_CHUNK))
      # Named runs of the suite's own: the heavy suite whole, the others by SUITE_CHUNK.
      set(size ${count})
      if(heavy EQUAL -1)
        set(size ${SUITE_CHUNK})
      endif()
      math(EXPR parts "(${count} + ${size} - 1) / ${size}")
      set(index 0)
      foreach(case IN LISTS cases_${suite})
        math(EXPR part "${index} / ${size}")
        set(run "${suite}.p${part}")
        list(FIND runs "${run}" known)
        if(known EQUAL -1)
          list(APPEND runs "${run}")
          set(name_${run} "${SUITE_FOLDER}.${suite}")
          if(parts GREATER 1)
            math(EXPR number "${part} + 1")
            string(APPEND name_${run} ".${number}")
          endif()
          set(filter_${run} "${suite}.${case}")
          set(count_${run} 0)
          set(labels_${run} "${suite}")
          set(heavy_${run} ${heavy})
        else()
          string(APPEND filter_${run} ":${suite}.${case}")
        endif()
        math(EXPR count_${run} "${count_${run}} + 1")
        math(EXPR index "${index} + 1")
      endforeach()
      if(count LESS_EQUAL size)
        set(filter_${suite}.p0 "${suite}.*")
      endif()
      continue()
    endif()
    if(open_run STREQUAL "")
      set(open_run "${suite}")
      list(APPEND runs "${open_run}")
      set(name_${open_run} "${SUITE_FOLDER}.${suite}")
      set(filter_${open_run} "${suite}.*")
      set(count_${open_run} 0)
      set(labels_${open_run} "${suite}")
      set(heavy_${open_run} -1)
      set(last_${open_run} "")
    else()
      string(APPEND filter_${open_run} ":${suite}.*")
      list(APPEND labels_${open_run} "${suite}")
      set(last_${open_run} "${suite}")
    endif()
    math(EXPR count_${open_run} "${count_${open_run}} + ${count}")
    if(count_${open_run} GREATER_EQUAL SUITE_GROUP)
      set(open_run "")
    endif()
  endforeach()

  set(script "")
  foreach(run IN LISTS runs)
    set(name "${name_${run}}")
    if(DEFINED last_${run} AND NOT last_${run} STREQUAL "")
      string(APPEND name "..${last_${run}}")
    endif()
    set(weight ${SUITE_WEIGHT})
    if(NOT heavy_${run} EQUAL -1)
      set(weight 30)
    endif()
    math(EXPR cost "${count_${run}} * ${weight}")
    # Generous: a case may take a minute under the sanitizers on a loaded machine, a heavy one
    # ten; a hang is still ended inside the run.
    set(per_case 60)
    if(weight GREATER 1)
      set(per_case 600)
    endif()
    math(EXPR timeout "300 + ${per_case} * ${count_${run}}")
    if(timeout GREATER 1800)
      set(timeout 1800)
    endif()
    set(command)
    foreach(word IN LISTS SUITE_LAUNCHER ITEMS "${SUITE_PROGRAM}")
      string(APPEND command " [==[${word}]==]")
    endforeach()
    string(APPEND script
      "add_test([==[${name}]==]${command} [==[--gtest_filter=${filter_${run}}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${SUITE_WORKING_DIRECTORY}]==] TIMEOUT ${timeout} COST ${cost}\n"
      "  LABELS [==[${SUITE_FOLDER};${labels_${run}}]==]\n"
      # A filter that selects nothing (a case renamed since the listing) passes unchecked.
      "  FAIL_REGULAR_EXPRESSION [==[0 tests from 0 test suites ran]==])\n")
  endforeach()
  file(WRITE "${SUITE_LIST_FILE}" "${script}")
endif()
include("${SUITE_LIST_FILE}")
