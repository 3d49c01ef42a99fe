# The capture tool: the demo in virtual time, recorded as an asciicast, as PNG screenshots and as
# an animated GIF. Its parts form a library of their own so that the tests in tests/tools can link
# them. It needs libpng, zlib and libvterm, and giflib for the animation, which `make test`
# installs; the demo itself builds without them, and without giflib the tool is built all the
# same, its --animation answering that it was built without giflib.
find_package(PNG QUIET)
find_package(GIF QUIET)
find_package(ZLIB QUIET)
if(NOT PNG_FOUND OR NOT ZLIB_FOUND OR NOT TARGET quiet-rain-vterm)
  message(STATUS "libpng, zlib or libvterm not found: the capture tool is not built (make test installs them)")
  return()
endif()

add_library(quiet-rain-capture-parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CaptureOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureScreenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureAnimation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureRun.cpp)
quiet_rain_include_root(quiet-rain-capture-parts tools)
target_link_libraries(quiet-rain-capture-parts PUBLIC quiet-rain-sequencer quiet-rain-simulation
                      quiet-rain-raster quiet-rain-console-font quiet-rain-vterm PNG::PNG)
if(GIF_FOUND)
  target_sources(quiet-rain-capture-parts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CaptureGif.cpp)
  target_link_libraries(quiet-rain-capture-parts PUBLIC GIF::GIF)
  target_compile_definitions(quiet-rain-capture-parts PUBLIC QUIET_RAIN_HAVE_GIF=1)
else()
  message(STATUS "giflib not found: the capture tool is built without --animation (make test installs it)")
endif()

add_executable(quiet-rain-capture ${CMAKE_CURRENT_LIST_DIR}/CaptureMain.cpp)
target_link_libraries(quiet-rain-capture PRIVATE quiet-rain-capture-parts)
set_target_properties(quiet-rain-capture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
quiet_rain_install_program(quiet-rain-capture ${CMAKE_INSTALL_BINDIR} capture)
quiet_rain_install_manual(quiet-rain-capture.1 capture)
quiet_rain_install_notices(quiet-rain-capture capture)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quiet-rain-capture.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quiet-rain-capture
        COMPONENT capture)

# The tests of the capture tool (tests/tools/Capture*Test.cpp) are made by tests/CMakeLists.txt,
# which is read after this file; once the whole tree is read, they get the tool's parts too.
function(quiet_rain_link_capture_tests)
  file(GLOB captureTests ${CMAKE_SOURCE_DIR}/tests/tools/Capture*Test.cpp)
  foreach(source ${captureTests})
    get_filename_component(name ${source} NAME_WE)
    if(TARGET ${name})
      target_link_libraries(${name} PRIVATE quiet-rain-capture-parts)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quiet_rain_link_capture_tests)
