# The demo in a web page: build/web/quiet-rain.html, one file that opens from disk. This native
# build writes the glyphs and the pictures first; the target `web`, part of the build, then
# configures and builds a tree of Emscripten's own (build/emscripten, see web/page.cmake) and puts
# the page in place, with the favicon and preview image that quiet-rain-page-pictures draws. Where em++ or the console fonts are missing there is no such target and the
# rest builds; the sanitizer and fuzz trees, and any tree configured with
# -DQUIET_RAIN_WEB_PAGE=OFF, leave it to the plain build.
option(QUIET_RAIN_WEB_PAGE "Build the web page where Emscripten is installed" ON)
find_program(EMCMAKE emcmake)
set(QUIET_RAIN_PAGE ${CMAKE_BINARY_DIR}/web/quiet-rain.html)
if(QUIET_RAIN_SANITIZE OR QUIET_RAIN_FUZZ OR NOT QUIET_RAIN_WEB_PAGE)
  return()
endif()
if(NOT EMCMAKE OR NOT TARGET quiet-rain-vga-glyphs OR NOT TARGET pictures)
  message(STATUS "Emscripten (emcmake) or the console fonts not found: no web page (make test installs them)")
  return()
endif()

# The favicon and the preview image, drawn from the compiled pictures (web/PagePicturesMain.cpp).
set(pagePictures ${CMAKE_BINARY_DIR}/page-pictures)
add_executable(quiet-rain-page-pictures ${CMAKE_SOURCE_DIR}/web/PagePicturesMain.cpp)
target_link_libraries(quiet-rain-page-pictures PRIVATE quiet-rain-images)
add_custom_command(
  OUTPUT ${pagePictures}/favicon.url ${pagePictures}/preview.url
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pagePictures}
  COMMAND quiet-rain-page-pictures ${CMAKE_BINARY_DIR}/pictures ${pagePictures}
  DEPENDS quiet-rain-page-pictures pictures ${CMAKE_BINARY_DIR}/pictures/skulle2.raw
          ${CMAKE_BINARY_DIR}/pictures/text1.raw
  COMMENT "Drawing the page's favicon and preview image"
  VERBATIM)

add_custom_target(web ALL
  COMMAND ${CMAKE_COMMAND} -DEMCMAKE=${EMCMAKE} -DSOURCE=${CMAKE_SOURCE_DIR}
          -DTREE=${CMAKE_BINARY_DIR}/emscripten -DPAGE=${QUIET_RAIN_PAGE}
          -DGLYPHS=${CMAKE_BINARY_DIR}/generated/VgaGlyphs.cpp -DPICTURES=${CMAKE_BINARY_DIR}/pictures
          -DPAGE_PICTURES=${pagePictures} -P ${CMAKE_SOURCE_DIR}/web/build-page.cmake
  DEPENDS quiet-rain-vga-glyphs pictures ${pagePictures}/favicon.url ${pagePictures}/preview.url
  COMMENT "Building the web page with Emscripten"
  VERBATIM)
