# Writes OUTPUT as INPUT compressed the way the distribution wants its manual
# pages and changelogs (gzip -9, no name or time stamp inside). With SCDOC
# set, INPUT is an scdoc(5) source that is turned into roff first.
#   cmake -DINPUT=... -DOUTPUT=... [-DSCDOC=/usr/bin/scdoc] -P gzip-file.cmake
get_filename_component(_name ${OUTPUT} NAME_WLE)
set(_plain ${OUTPUT}.tmp/${_name})
file(REMOVE_RECURSE ${OUTPUT}.tmp)
file(MAKE_DIRECTORY ${OUTPUT}.tmp)
if(SCDOC)
  execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT} OUTPUT_FILE ${_plain} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "scdoc failed on ${INPUT}")
  endif()
else()
  configure_file(${INPUT} ${_plain} COPYONLY)
endif()
execute_process(COMMAND gzip -9n ${_plain} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${_plain}")
endif()
file(RENAME ${_plain}.gz ${OUTPUT})
file(REMOVE_RECURSE ${OUTPUT}.tmp)
