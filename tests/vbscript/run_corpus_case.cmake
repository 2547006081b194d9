# Runs one corpus program through zindo-script and compares its standard output with the
# expected .out file (line endings normalised). Arguments: -DRUNNER= -DSCRIPT= -DEXPECTED=
execute_process(COMMAND ${RUNNER} ${SCRIPT} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zindo-script exited ${rc}: ${err}\n--- output ---\n${out}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs\n--- expected ---\n${expected}--- got ---\n${out}")
endif()
