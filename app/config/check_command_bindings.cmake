# Fails when the checked-in bindings (BINDINGS) differ from what the generator (GENERATOR) prints
# for the command table now, and says how to write them again.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quorvel-command-bindings failed (${result}): ${error}")
endif()
file(READ ${BINDINGS} checked_in)
if(NOT generated STREQUAL checked_in)
  message(FATAL_ERROR "${BINDINGS} is not what the command table declares now. Write it again with\n"
                      "  cmake --build ${BUILD_DIR} --target update-command-bindings\n"
                      "and commit it with the change to the table.")
endif()
