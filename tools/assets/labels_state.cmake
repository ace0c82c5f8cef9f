# Writes the labels switch of this build (VH_ASSET_LABELS in the environment of the build, else
# the configured default) to OUT, touching it only when it changes, so the pictures are drawn
# again exactly when the switch flips.
#   -DOUT=file -DDEFAULT=ON|OFF
if(DEFINED ENV{VH_ASSET_LABELS})
  if("$ENV{VH_ASSET_LABELS}" STREQUAL "1")
    set(want 1)
  else()
    set(want 0)
  endif()
elseif(DEFAULT)
  set(want 1)
else()
  set(want 0)
endif()
set(have "")
if(EXISTS ${OUT})
  file(READ ${OUT} have)
endif()
if(NOT have STREQUAL want)
  file(WRITE ${OUT} ${want})
endif()
