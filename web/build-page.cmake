# The `web` target's steps: configure the Emscripten tree once (it configures itself again when
# the CMake files change), build it, put the page in place and say how large it is.
#
# Debian's Emscripten runs its JavaScript tools with the node on the PATH and needs Debian's own
# node modules (acorn), which a node from elsewhere does not look for: NODE_PATH points there.
set(ENV{NODE_PATH} /usr/share/nodejs)
# The tree is built with two jobs of its own, not as part of the calling make.
unset(ENV{MAKEFLAGS})
# A tree configured before the page carried its pictures is configured again.
set(configured FALSE)
if(EXISTS ${TREE}/CMakeCache.txt)
  file(STRINGS ${TREE}/CMakeCache.txt configured REGEX "^QUIET_RAIN_PAGE_PICTURES:")
endif()
if(NOT configured)
  execute_process(
    COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -DCMAKE_BUILD_TYPE=Release
            -DQUIET_RAIN_GLYPH_SOURCE=${GLYPHS} -DQUIET_RAIN_PICTURE_DIR=${PICTURES}
            -DQUIET_RAIN_PAGE_PICTURES=${PAGE_PICTURES}
    OUTPUT_QUIET
    RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE ${TREE}/CMakeCache.txt)
    message(FATAL_ERROR "cannot configure the Emscripten build in ${TREE}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} --parallel 2 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the Emscripten build of the page failed")
endif()
configure_file(${TREE}/quiet-rain.html ${PAGE} COPYONLY)
file(SIZE ${PAGE} bytes)
math(EXPR kibibytes "(${bytes} + 512) / 1024")
message(STATUS "web page: ${PAGE}, ${bytes} bytes (${kibibytes} KiB)")
