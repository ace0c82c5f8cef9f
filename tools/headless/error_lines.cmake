# The error lines of a run's log, for the checks of normal runs: ERROR log lines and the error
# lines of libraries ("error:", OpenAL's "(EE)", ALSA's complaints, a sound asked for and not
# defined). The game's own lines below ERROR may say "error:" of what they report; they are not
# errors. Lines matching `allow` (a regex, may be empty) are let through.
#   error_lines("${log}" "${allow}" errors)
function(error_lines log allow out)
  string(REPLACE ";" "," log "${log}")
  string(REGEX MATCHALL "[^\n]+" lines "${log}")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[[0-9. ]+\\] [^ ]+\\.(INFO|DEBUG|WARNING|TRACE) ")
      continue()
    endif()
    if(NOT line MATCHES "\\.ERROR |[Ee]rror:|\\(EE\\)|^ALSA lib |NOT FOUND")
      continue()
    endif()
    if(NOT allow STREQUAL "" AND line MATCHES "${allow}")
      continue()
    endif()
    list(APPEND found "${line}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
