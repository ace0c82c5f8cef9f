# The asset checker refuses a folder whose page lacks the health bars' white pixel (the folder
# is sound otherwise: that page is its one fault).
#   -DCHECKER=vh_check_assets -DFOLDER=tests/data/assets/no_bar_pixel
execute_process(COMMAND ${CHECKER} ${FOLDER} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the checker passed a page without the white pixel: ${out}")
endif()
if(NOT err MATCHES "bare: page bare-1.png has no white pixel at \\(0, 0\\) for the health bars")
  message(FATAL_ERROR "the checker did not name the page: ${err}")
endif()
if(NOT out MATCHES ", 1 faults")
  message(FATAL_ERROR "the page should be the folder's one fault: ${out} ${err}")
endif()
if(err MATCHES "ERROR")
  message(FATAL_ERROR "an error was logged: ${err}")
endif()
