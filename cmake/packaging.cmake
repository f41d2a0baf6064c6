# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes from it.
#
# The layout is fixed by velmora-host: it looks for plug-ins in <program dir>/../lib/velmora/plugins,
# so the programs go to bin/ and the plug-in to lib/velmora/plugins/ under the same prefix (not the
# multiarch library folder, which the host does not search). Every installed program has a manual page
# in share/man/man1/, written at build time from its own --help (cmake/man_page.cmake). Test programs,
# test plug-ins, benchmarks and velmora-screenshots have no install rule.

set(velmora_programs velmora-host velmora-image velmora-provision velmora-stb-sim)
install(TARGETS ${velmora_programs} RUNTIME DESTINATION bin)
install(TARGETS velmora_plugin LIBRARY DESTINATION lib/velmora/plugins)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-host.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-host.svg
  DESTINATION share/icons/hicolor/scalable/apps)

# The NAME line of each manual page, and the option that prints the whole help.
set(velmora-host_summary "serial terminal with the set-top box configuration plug-in")
set(velmora-image_summary "inspect, check and generate a set-top box flash image from the command line")
set(velmora-provision_summary "configure set-top boxes on a production line, on several serial ports at once")
set(velmora-stb-sim_summary "simulated set-top box on a pseudo-terminal, to try a line's set-up")
set(velmora-image_help_option --help-all)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "Cross-compiling without an emulator: the programs cannot print their help, so no "
    "manual pages are made")
else()
  find_program(VELMORA_GZIP gzip)
  mark_as_advanced(VELMORA_GZIP)
  string(REPLACE ";" "," velmora_see_also "${velmora_programs}")
  set(velmora_man_pages "")
  foreach(program IN LISTS velmora_programs)
    set(page ${PROJECT_BINARY_DIR}/man/man1/${program}.1.gz)
    set(help_option --help)
    if(DEFINED ${program}_help_option)
      set(help_option ${${program}_help_option})
    endif()
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
        -DSUMMARY=${${program}_summary} -DHELP_OPTION=${help_option} -DVERSION=${PROJECT_VERSION}
        -DSEE_ALSO=${velmora_see_also} -DOUTPUT=${page} -DGZIP=${VELMORA_GZIP}
        -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND velmora_man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${velmora_man_pages})
  install(FILES ${velmora_man_pages} DESTINATION share/man/man1)
endif()

set(VELMORA_PACKAGE_MAINTAINER "Velmora developers <velmora@example.org>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "configuration tool and serial terminal for a satellite set-top box")
# Debian wants the long description in lines of under 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velmora reads a digital satellite set-top box's flash image, shows and edits\n"
  "its configuration block (front panel, hardware, key map, LED map) and writes\n"
  "a new image with fresh CRCs.\n"
  "\n"
  "velmora-host is the serial terminal that holds the configuration form as a\n"
  "plug-in; velmora-image does the same offline work from the command line,\n"
  "without a display. velmora-provision configures box after box on a\n"
  "production line, on several serial ports or network lines at once, and\n"
  "velmora-stb-sim is a simulated box to try a line's set-up with.")
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# What the programs load at run time and dpkg-shlibdeps cannot see: Qt's SVG plug-ins draw the icons,
# and the key script is unpacked by the system's gzip.
set(velmora_runtime_depends "libqt6svg6, gzip")
find_program(VELMORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(VELMORA_DPKG_SHLIBDEPS)
if(VELMORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${velmora_runtime_depends}")
else()
  # Debian 12's names for the libraries the programs link.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6serialport6 (>= 6.4), libfmt9, zlib1g (>= 1:1.2.12), libstdc++6 (>= 12), libc6, ${velmora_runtime_depends}")
endif()

include(CPack)
