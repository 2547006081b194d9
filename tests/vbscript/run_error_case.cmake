# Runs zindo-script (with ARGS, e.g. --check, and the script's own SCRIPT_ARGS) on a script
# that must fail: exit code 1 and the expected "FILE(line, column)" position and error text on
# standard error.
execute_process(COMMAND ${RUNNER} ${ARGS} ${SCRIPT} ${SCRIPT_ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got ${rc}\n${err}")
endif()
string(FIND "${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error lacks \"${EXPECT}\":\n${err}")
endif()
if(DEFINED STDOUT AND NOT out STREQUAL "${STDOUT}")
  message(FATAL_ERROR "standard output \"${out}\" is not \"${STDOUT}\"")
endif()
