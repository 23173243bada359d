# Formats the manual page the way lintian does and fails on any warning of man or groff.
execute_process(
  COMMAND man --warnings -E UTF-8 -l -Tutf8 -Z ${PAGE}
  OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: man reports (status ${status}):\n${warnings}")
endif()
