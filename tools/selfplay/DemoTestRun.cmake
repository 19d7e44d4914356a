# Runs the self-play program as the README shows, "-T" on a copy of the game
# folder: it must play the demo to its end, print the scenario's base name last
# and leave the battle saved as "kessick TEST TRIAL.btl" in the copy's Saves.
file(REMOVE_RECURSE ${WORK})
file(COPY ${GAME}/ DESTINATION ${WORK})
execute_process(COMMAND ${SELFPLAY} -T ${WORK} Scenarios/kessick.scn
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "selfplay -T failed (${result}):\n${output}\n${errors}")
endif()
if(NOT output MATCHES "turn 1, Rebel, Movement Phase: moves [0-9]+" OR NOT output MATCHES "\nkessick\n$")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()
if(NOT EXISTS "${WORK}/Saves/kessick TEST TRIAL.btl")
  message(FATAL_ERROR "no battle saved in ${WORK}/Saves")
endif()
file(REMOVE_RECURSE ${WORK})
