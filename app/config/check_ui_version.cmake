# Fails when the web UI's package.json names another version than the program's identity.
# Usage: cmake -DPACKAGE_JSON=ui/package.json -DVERSION=1.0.0 -P check_ui_version.cmake
if(NOT EXISTS "${PACKAGE_JSON}")
  message(STATUS "no ${PACKAGE_JSON}: nothing to compare")
  return()
endif()
file(READ "${PACKAGE_JSON}" package)
string(JSON ui_version ERROR_VARIABLE failure GET "${package}" version)
if(failure)
  message(FATAL_ERROR "${PACKAGE_JSON} names no version: ${failure}")
endif()
if(NOT ui_version STREQUAL VERSION)
  message(FATAL_ERROR "${PACKAGE_JSON} has version ${ui_version}, the program ${VERSION}")
endif()
