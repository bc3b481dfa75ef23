# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST, see tests/CMakeLists.txt): prints the
# tests that were skipped, each with the reason it gave, as support/skip_notes.cpp noted them in
# the file NOTES.
if(EXISTS "${NOTES}")
  file(READ "${NOTES}" notes)
  if(NOT notes STREQUAL "")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "Skipped, and why:")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${NOTES}")
  endif()
endif()
