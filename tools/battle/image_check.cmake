# The screenshot check of the runs' CTests, for scripts run with -P: IMAGE_CHECK is the
# vh_image_check program, IMAGE its arguments (the picture's path first). A failed check adds
# `failure` to the caller's `problems` list.
function(check_screenshot failure)
  separate_arguments(image_args UNIX_COMMAND "${IMAGE}")
  execute_process(COMMAND ${IMAGE_CHECK} ${image_args} OUTPUT_VARIABLE image_out
                  ERROR_VARIABLE image_out RESULT_VARIABLE image_rc)
  message("${image_out}")
  if(NOT image_rc EQUAL 0)
    set(problems ${problems} "${failure}" PARENT_SCOPE)
  endif()
endfunction()
