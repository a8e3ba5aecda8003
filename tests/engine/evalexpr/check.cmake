# Runs evalexpr on the cases and compares its output with the expected lines.
execute_process(COMMAND ${EVALEXPR} --decimals 3 --reason
                INPUT_FILE ${CASES} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "evalexpr gave (exit ${rc}):\n${out}\nexpected:\n${expected}")
endif()
