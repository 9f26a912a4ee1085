# Writes every factory preset as a .vstpreset through the built bundle:
# cmake -DRENDERER=... -DBUNDLE=... -DOUTPUT_DIR=... -P WriteFactoryPresets.cmake
# The renderer saves each the way a host saves a preset, so the files are
# exactly what the plug-in itself would write.
execute_process(COMMAND "${RENDERER}" --list-presets
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velvet-render --list-presets failed")
endif()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line ${lines})
  string(REGEX MATCH "^[^ ]+( [^ ]+)*" name "${line}")
  if(name STREQUAL "")
    continue()
  endif()
  execute_process(COMMAND "${RENDERER}" --plugin "${BUNDLE}" --preset "${name}"
                          --save-preset "${OUTPUT_DIR}/${name}.vstpreset"
                  WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write the factory preset '${name}': ${error}")
  endif()
endforeach()
