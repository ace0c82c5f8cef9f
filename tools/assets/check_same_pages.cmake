# Generates the assets twice from the same manifest into two scratch folders and compares every
# atlas page and catalogue byte for byte: the pipeline is deterministic.
#   -DGEN=vh_gen_assets -DICONS=icons.json -DMANIFEST=... -DSOURCE=... -DSCRATCH=...
file(REMOVE_RECURSE ${SCRATCH})
foreach(run a b)
  execute_process(COMMAND ${GEN} --icons ${ICONS} ${MANIFEST} ${SOURCE} ${SCRATCH}/${run}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generation ${run} failed (${rc}): ${err}")
  endif()
endforeach()
set(images vh2-phone/images/iphonehd)
file(GLOB pages RELATIVE ${SCRATCH}/a/${images} ${SCRATCH}/a/${images}/*)
list(LENGTH pages count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} files generated")
endif()
foreach(p ${pages})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/a/${images}/${p}
                          ${SCRATCH}/b/${images}/${p} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${p} differs between two runs of the same manifest")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${count} pages and catalogues identical")
