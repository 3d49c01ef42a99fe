# `make package`: two Debian packages, quiet-rain (the demo, which needs nothing beyond the C and
# C++ libraries) and quiet-rain-capture (the capture tool, with its libraries and the console fonts
# it draws with), each from its part of the install (packaging/install.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiet-rain)
set(CPACK_PACKAGE_VENDOR Vortalune)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL demo)
if(TARGET quiet-rain-capture)
  list(APPEND CPACK_COMPONENTS_ALL capture)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A placeholder that cpack never uses: the maintainer is read from the environment at packaging
# time by package-config.cmake, which fails where it is unknown.
set(CPACK_PACKAGE_CONTACT "unknown")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/package-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/package-config.cmake)

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME quiet-rain)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION games)
set(CPACK_DEBIAN_DEMO_DESCRIPTION
    "Forty ticks of quiet rain, a text-mode demo by Vortalune
A short self-running demo for Unix terminals. It asks one question, then plays
six scenes of about ten seconds each on an emulated PC text screen of 80 x 50
coloured cells: a juggling guy, a box dance, a skull, the credits rain and the
group's name in the rain, and closes with an end screen of ordinary text.

Keys: at 'Enter your choise:', 2 plays the demo, and 1 leaves the question
for 50 seconds and then shows the end screen; any key stops the pictures, and
any key cuts the end screen short.

The pictures are drawn in the largest view that fits the terminal, in 24-bit,
256 or 16 colours, or as pixels in terminals that show sixel or kitty images.")

set(CPACK_DEBIAN_CAPTURE_PACKAGE_NAME quiet-rain-capture)
set(CPACK_DEBIAN_CAPTURE_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_CAPTURE_PACKAGE_DEPENDS
    "quiet-rain (= ${PROJECT_VERSION}), console-setup-linux")
set(CPACK_DEBIAN_CAPTURE_DESCRIPTION
    "records the quiet-rain demo as screenshots, animations and asciicasts
The capture tool of 'Forty ticks of quiet rain', a text-mode demo by
Vortalune. It plays the demo in virtual time, without a terminal and as fast
as the machine goes, and writes what it showed: PNG screenshots of the screen
as a VGA showed it or of a terminal's character cells, an animated GIF of the
whole run or a part of it, and an asciicast v2 recording for asciinema.

Keys for the demo are given with their moments on the command line, as in
--key 1:2 (the menu's '2' at one second), so every capture is the same.")
include(CPack)
