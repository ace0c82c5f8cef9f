# The generator refuses a manifest that names an icon the set lacks, naming the manifest's line,
# and writes no pages from it.
#   -DGEN=vh_gen_assets -DICONS=icons.json -DMANIFEST=... -DSOURCE=... -DSCRATCH=...
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GEN} --icons ${ICONS} ${MANIFEST} ${SOURCE} ${SCRATCH}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the generator passed a missing icon: ${out}")
endif()
if(NOT err MATCHES "missing_icon.txt:8: icon no-such-pictogram is not in the icon set")
  message(FATAL_ERROR "the generator did not name the icon and its line: ${err}")
endif()
if(err MATCHES "cog")
  message(FATAL_ERROR "a known icon was reported: ${err}")
endif()
if(EXISTS ${SCRATCH}/vh2-phone/images/iphonehd/missing_icon_test-1.png)
  message(FATAL_ERROR "pages were written from a refused manifest")
endif()
file(REMOVE_RECURSE ${SCRATCH})
