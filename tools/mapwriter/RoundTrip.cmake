# Runs the map writer on a plain source: source -> sealed map file -> source,
# and source -> open map file; both sources must equal the original, and the
# map files must not be readable as plain text.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${MAPWRITER} ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "mapwriter ${ARGN} failed (${result}): ${errors}")
  endif()
endfunction()

run(build ${SOURCE} ${WORK}/sealed.map)
run(plain ${WORK}/sealed.map ${WORK}/from_sealed.map)
run(build --open ${SOURCE} ${WORK}/open.map)
run(plain ${WORK}/open.map ${WORK}/from_open.map)

foreach(result from_sealed from_open)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE} ${WORK}/${result}.map RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${result}.map differs from the source")
  endif()
endforeach()

file(READ ${WORK}/sealed.map sealed)
if(NOT sealed MATCHES "\nsealed [0-9]+ [0-9a-f]+\n" OR sealed MATCHES "\nterrain\n")
  message(FATAL_ERROR "the map file's grids are not sealed")
endif()
file(READ ${WORK}/open.map open)
if(NOT open MATCHES "^map 3\n" OR NOT open MATCHES "\nterrain\n")
  message(FATAL_ERROR "the open map file is not version 3 with open grids")
endif()
