# The page's typed command bindings, made from the command table: the generator, the target that
# writes them into the UI's sources (checked in, so that the UI builds without the native build),
# and the test that the file there is what the table gives now.
add_executable(quorvel-command-bindings ${CMAKE_CURRENT_SOURCE_DIR}/src/commands/command_bindings_main.cpp)
target_link_libraries(quorvel-command-bindings PRIVATE quorvel-lib)

set(QUORVEL_COMMAND_BINDINGS ${PROJECT_SOURCE_DIR}/ui/src/bridge/command-bindings.generated.ts)
add_custom_target(update-command-bindings
  COMMAND quorvel-command-bindings --write ${QUORVEL_COMMAND_BINDINGS}
  COMMENT "Writing ui/src/bridge/command-bindings.generated.ts from the command table" VERBATIM)

if(QUORVEL_BUILD_TESTS)
  add_test(NAME command-bindings-match-table
           COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:quorvel-command-bindings>
                   -DBINDINGS=${QUORVEL_COMMAND_BINDINGS} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/config/check_command_bindings.cmake)
endif()
