# Runs the font compiler twice and requires byte-identical output. The second
# run starts in another second, folder and time zone, so a date or anything
# else taken from the environment shows up as a difference.
#
# cmake -DCOMPILER=<micr-font> -DWORK=<folder> -P reproducible.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/first ${WORK}/second)

execute_process(COMMAND ${COMPILER} ${WORK}/first/font.ttf
  WORKING_DIRECTORY ${WORK}/first RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the first run failed: ${result}")
endif()

# Until the clock shows another second than the one the first run ended in.
string(TIMESTAMP first_second "%s" UTC)
string(TIMESTAMP now "%s" UTC)
while(now STREQUAL first_second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  string(TIMESTAMP now "%s" UTC)
endwhile()

execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=Pacific/Chatham SOURCE_DATE_EPOCH=0
  ${COMPILER} ${WORK}/second/font.ttf
  WORKING_DIRECTORY ${WORK}/second RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the second run failed: ${result}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first/font.ttf ${WORK}/second/font.ttf
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "two runs of the font compiler wrote different files")
endif()
