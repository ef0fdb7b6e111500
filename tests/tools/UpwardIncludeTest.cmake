# Shows that an include of a higher floor is refused twice over: for every floor but the top one,
# a scratch source of that floor includes a header of the floor above it, and both the compiler
# (with that floor's own compile line, so its own include folder) and tools/check_layers.sh (on a
# scratch copy of the sources) must fail on it. The same scratch source without the added include
# must compile, so the failure is the include's alone.
#
#   cmake -DSOURCE=<source root> -DBUILD=<build folder> -DSCRATCH=<scratch folder>
#         -P UpwardIncludeTest.cmake

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/compile)
file(COPY ${SOURCE}/src DESTINATION ${SCRATCH})
file(COPY ${SOURCE}/tools/check_layers.sh DESTINATION ${SCRATCH}/tools)

# The floors in order, each with its folders.
file(STRINGS ${SOURCE}/src/floors.txt floor_lines REGEX "^[a-z]")
set(floors)
set(all_folders)
foreach(line ${floor_lines})
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields floor library)
  list(APPEND floors ${floor})
  set(library_${floor} ${library})
  set(folders_${floor} ${fields})
  list(APPEND all_folders ${fields})
endforeach()

# floor_files(<variable> <floor> <pattern>): the floor's files of a pattern, sorted, paths from
# src; a subfolder that is a floor of its own is not the floor's.
function(floor_files variable floor pattern)
  set(found)
  foreach(folder ${folders_${floor}})
    file(GLOB_RECURSE files RELATIVE ${SOURCE}/src ${SOURCE}/src/${folder}/${pattern})
    foreach(other ${all_folders})
      if(other MATCHES "^${folder}/")
        list(FILTER files EXCLUDE REGEX "^${other}/")
      endif()
    endforeach()
    list(APPEND found ${files})
  endforeach()
  list(SORT found)
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# The compile lines of the build, by source file.
file(STRINGS ${BUILD}/compile_commands.json compile_lines REGEX "^  \"(command|file)\": ")

set(failures)
list(LENGTH floors count)
math(EXPR last "${count} - 2")
foreach(index RANGE ${last})
  math(EXPR above_index "${index} + 1")
  list(GET floors ${index} floor)
  list(GET floors ${above_index} above)
  # A source of the floor's own folder (subfolders may be floors of their own) and a header of
  # the floor above.
  floor_files(sources ${floor} *.cpp)
  floor_files(headers ${above} *.h)
  list(GET sources 0 source)
  list(GET headers 0 header)
  set(source ${SOURCE}/src/${source})

  # The source's own compile line or, in a unity build, that of a batch of its library.
  set(command)
  foreach(line ${compile_lines})
    if(line MATCHES "^  \"command\": \"(.*)\",?$")
      set(candidate "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "  \"file\": \"${source}\"" OR line STREQUAL "  \"file\": \"${source}\"," OR
           line MATCHES "/CMakeFiles/${library_${floor}}\\.dir/Unity/unity_[0-9]+_cxx\\.cxx\",?$")
      set(command "${candidate}")
      break()
    endif()
  endforeach()
  if(NOT command)
    message(FATAL_ERROR "No compile line for ${source}")
  endif()
  string(REPLACE "\\\"" "\"" command "${command}")

  # The scratch source: the floor's file, once as it is and once after the upward include.
  set(plain ${SCRATCH}/compile/${floor}_plain.cpp)
  set(upward ${SCRATCH}/compile/${floor}_upward.cpp)
  file(WRITE ${plain} "#include \"${source}\"\n")
  file(WRITE ${upward} "#include \"${header}\"\n#include \"${source}\"\n")
  foreach(kind plain upward)
    string(REGEX REPLACE "-o [^ ]+ -c [^ ]+$" "-fsyntax-only ${${kind}}" line "${command}")
    separate_arguments(arguments UNIX_COMMAND "${line}")
    execute_process(COMMAND ${arguments} WORKING_DIRECTORY ${BUILD}
                    RESULT_VARIABLE result_${kind} ERROR_VARIABLE errors_${kind}
                    OUTPUT_QUIET)
  endforeach()
  if(NOT result_plain EQUAL 0)
    list(APPEND failures "${floor}: ${source} does not compile alone:\n${errors_plain}")
  elseif(result_upward EQUAL 0)
    list(APPEND failures "${floor}: the build let ${source} include ${header} of ${above}")
  elseif(NOT errors_upward MATCHES "${header}")
    list(APPEND failures "${floor}: the build refused ${header} for another reason:\n${errors_upward}")
  endif()

  # The same include in the scratch copy of the sources, for the check.
  file(RELATIVE_PATH relative ${SOURCE} ${source})
  file(READ ${source} text)
  file(WRITE ${SCRATCH}/${relative} "#include \"${header}\"\n${text}")
  list(APPEND expected "${relative}:1: includes ${header}: floor ${floor} may not read floor ${above}")
endforeach()

execute_process(COMMAND bash ${SCRATCH}/tools/check_layers.sh ${SCRATCH}
                RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output ERROR_VARIABLE check_output)
if(check_result EQUAL 0)
  list(APPEND failures "tools/check_layers.sh passed the scratch copy")
endif()
foreach(line ${expected})
  string(FIND "${check_output}" "${line}" at)
  if(at EQUAL -1)
    list(APPEND failures "tools/check_layers.sh did not name ${line}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH expected refused)
message(STATUS "an upward include is refused by the build and the check on each of ${refused} floors")
