# What an install holds, in two parts that become the two Debian packages: `demo` (the program in
# games/, its pictures in share/quiet-rain/, found from games/ as ../share/quiet-rain, its manual
# page, README, copyright and a menu entry) and `capture` (the capture tool in bin/ and its page,
# added by capture/CMakeLists.txt).
include(GNUInstallDirs)
set(QUIET_RAIN_INSTALL_GAMESDIR games CACHE STRING "Where the demo is installed, under the prefix")

# The manual pages go compressed, as man-db and Debian's policy want them, where gzip is found.
find_program(GZIP gzip)
if(NOT GZIP)
  message(STATUS "gzip not found: the manual pages are installed uncompressed")
endif()

# Installs man/PAGE (PAGE is "name.section") into its section's folder as part `component`.
function(quiet_rain_install_manual page component)
  get_filename_component(section ${page} LAST_EXT)
  string(SUBSTRING ${section} 1 -1 section)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP} -9nc ${source} > ${compressed}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${page}")
    add_custom_target(manual-${page} ALL DEPENDS ${compressed})
    set(source ${compressed})
  endif()
  install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

# The copyright file (which holds the text of LICENSE and the notices of the console fonts) in the
# documentation folder of `package`, and, where `make package` is making the package, its
# Debian changelog, which packaging/package-config.cmake writes just before.
function(quiet_rain_install_notices package component)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  install(CODE "
    if(DEFINED ENV{QUIET_RAIN_CHANGELOG})
      file(INSTALL \"\$ENV{QUIET_RAIN_CHANGELOG}\"
           DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}\")
    endif()" COMPONENT ${component})
endfunction()

# Installs the program `target` into `folder` as part `component`. A stripped install (cpack's)
# also loses the compilers' .comment notes, as Debian's own strip step removes them.
function(quiet_rain_install_program target folder component)
  install(TARGETS ${target} RUNTIME DESTINATION ${folder} COMPONENT ${component})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/${target}\")
    endif()" COMPONENT ${component})
endfunction()

quiet_rain_install_program(quiet-rain ${QUIET_RAIN_INSTALL_GAMESDIR} demo)
quiet_rain_install_manual(quiet-rain.6 demo)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quiet-rain COMPONENT demo)
# The pictures and pages that the README links, so that its links hold where it is installed.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quiet-rain COMPONENT demo
        FILES_MATCHING PATTERN "*.png" PATTERN "*.gif" PATTERN "*.md")
quiet_rain_install_notices(quiet-rain demo)
install(FILES packaging/quiet-rain.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
        COMPONENT demo)
install(FILES packaging/quiet-rain.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT demo)
# "choise" is the demo's own word on its screen, and lintian's spelling check is told so.
install(FILES packaging/quiet-rain.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quiet-rain COMPONENT demo)
