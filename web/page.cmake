# The page, under Emscripten: the demo's layers, the browser back end and web/WebMain.cpp in one
# self-contained HTML file, with the VGA glyphs that the native build wrote, its compiled pictures
# and the favicon and preview image it drew from them inside. The native build's `web` target (web/target.cmake) configures this build and
# passes the two in; Asyncify lets the demo's sleeps return to the browser.
if(NOT QUIET_RAIN_GLYPH_SOURCE OR NOT QUIET_RAIN_PICTURE_DIR OR NOT QUIET_RAIN_PAGE_PICTURES)
  message(FATAL_ERROR "the page is built by the native build's web target (make web)")
endif()

add_library(quiet-rain-vga-glyphs STATIC ${QUIET_RAIN_GLYPH_SOURCE})
target_link_libraries(quiet-rain-vga-glyphs PUBLIC quiet-rain-raster)

add_executable(quiet-rain-page ${CMAKE_SOURCE_DIR}/web/WebMain.cpp)
target_link_libraries(quiet-rain-page PRIVATE quiet-rain-sequencer quiet-rain-web
                      quiet-rain-vga-glyphs)
set_target_properties(quiet-rain-page PROPERTIES OUTPUT_NAME quiet-rain SUFFIX .html
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Every picture at the root of the page's file system, where the demo's working directory is.
file(GLOB pictures ${QUIET_RAIN_PICTURE_DIR}/*.raw)
set(embedded "")
foreach(picture ${pictures})
  get_filename_component(name ${picture} NAME)
  list(APPEND embedded "SHELL:--embed-file ${picture}@/${name}")
endforeach()
# The page carries the notices of the project and of the fonts its glyphs are drawn from.
file(READ ${CMAKE_SOURCE_DIR}/packaging/copyright QUIET_RAIN_NOTICES)
# The favicon and the preview image, as data: URLs; a new drawing configures the page again.
file(READ ${QUIET_RAIN_PAGE_PICTURES}/favicon.url QUIET_RAIN_FAVICON)
file(READ ${QUIET_RAIN_PAGE_PICTURES}/preview.url QUIET_RAIN_PREVIEW)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${QUIET_RAIN_PAGE_PICTURES}/favicon.url ${QUIET_RAIN_PAGE_PICTURES}/preview.url)
set(shell ${CMAKE_BINARY_DIR}/shell.html)
configure_file(${CMAKE_SOURCE_DIR}/web/shell.html ${shell} @ONLY)
# MINIFY_HTML is off because Debian's Emscripten 3.1.6 fails in its HTML minifier.
target_link_options(quiet-rain-page PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sSINGLE_FILE -sENVIRONMENT=web -sMINIFY_HTML=0
  "SHELL:--shell-file ${shell}" ${embedded})
set_target_properties(quiet-rain-page PROPERTIES LINK_DEPENDS "${shell};${pictures}")
