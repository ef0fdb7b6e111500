# Compiles every script of a data folder into its ".luc" twin beside it:
#   cmake -DLUAC=<luac5.1> -DDATA=<data folder> -P CompileScripts.cmake
# A script that does not compile fails the build.
file(GLOB_RECURSE scripts "${DATA}/*.lua")
foreach(script ${scripts})
  string(REGEX REPLACE "\\.lua$" ".luc" compiled "${script}")
  execute_process(COMMAND "${LUAC}" -o "${compiled}" "${script}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot compile ${script}")
  endif()
endforeach()
