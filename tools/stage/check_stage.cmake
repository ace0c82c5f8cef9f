# The authored files of a stage are what the stage tool makes from their sources, and the
# stage passes the linter (with the expectations of its design, when it has them). Run as:
#   cmake -DTOOL=... -DDIR=<stage folder> -DSTAGE=... -DOUT=... [-DSRC=<source folder>]
#         [-DWAVES=<wave folder>] [-DEXPECT=<expectations>] -P this file
if(NOT DEFINED SRC)
  set(SRC ${DIR})
endif()
# The locations file is made too when the stage has a holders source, the stage data file when
# it has a data source (the tool also checks that the file read back writes the same text).
set(steps paths grid)
if(EXISTS ${SRC}/${STAGE}_holders.tbl)
  list(APPEND steps loc)
endif()
if(EXISTS ${SRC}/${STAGE}_data_source.tbl)
  list(APPEND steps data)
endif()
foreach(step ${steps})
  if(step STREQUAL paths)
    set(args paths ${SRC}/${STAGE}_curves.tbl ${OUT}/${STAGE}_paths.tbl)
  elseif(step STREQUAL grid)
    set(args grid ${SRC}/${STAGE}_grid_source.tbl ${OUT}/${STAGE}_paths.tbl ${OUT}/${STAGE}_grid.tbl)
  elseif(step STREQUAL data)
    set(args data ${SRC}/${STAGE}_data_source.tbl ${OUT}/${STAGE}_paths.tbl
             ${OUT}/${STAGE}_grid.tbl ${OUT}/${STAGE}_data.tbl)
  else()
    set(args locations ${SRC}/${STAGE}_holders.tbl ${OUT}/${STAGE}_paths.tbl
             ${OUT}/${STAGE}_grid.tbl ${OUT}/${STAGE}_loc.tbl)
  endif()
  execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "stage_tool ${args} failed (${rc})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${STAGE}_${step}.tbl
                          ${DIR}/${STAGE}_${step}.tbl RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${STAGE}_${step}.tbl differs from what stage_tool ${args} makes")
  endif()
endforeach()
set(lint lint ${DIR} ${STAGE})
if(DEFINED WAVES)
  list(APPEND lint ${WAVES})
endif()
if(DEFINED EXPECT)
  list(APPEND lint --expect ${EXPECT})
endif()
execute_process(COMMAND ${TOOL} ${lint} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stage_tool lint ${STAGE} failed (${rc})")
endif()
