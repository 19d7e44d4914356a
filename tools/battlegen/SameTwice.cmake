# Runs the battle generator twice with one seed and once with another: the two
# folders of one seed must be equal file for file, and a bad command line must
# fail without writing anything.
file(REMOVE_RECURSE ${WORK})

function(run expect)
  execute_process(COMMAND ${BATTLEGEN} ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL ${expect})
    message(FATAL_ERROR "battlegen ${ARGN} gave ${result}, not ${expect}: ${errors}")
  endif()
endfunction()

run(0 -s 42 ${GAME} ${WORK}/a)
run(0 -s 42 ${GAME} ${WORK}/b)
run(0 -s 43 ${GAME} ${WORK}/c)
run(2 -s 4x2 ${GAME} ${WORK}/bad)
run(2 -n ../x ${GAME} ${WORK}/bad)
if(EXISTS ${WORK}/bad)
  message(FATAL_ERROR "a refused command line wrote a folder")
endif()

foreach(file Maps/generated.map OOBs/generated.oob Data/generated.pdt Scenarios/generated.scn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${file} ${WORK}/b/${file} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${file} differs between two runs of one seed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/Scenarios/generated.scn
  ${WORK}/c/Scenarios/generated.scn RESULT_VARIABLE differ)
if(differ EQUAL 0)
  message(FATAL_ERROR "two seeds gave the same scenario")
endif()
file(REMOVE_RECURSE ${WORK})
