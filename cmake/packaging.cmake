# Installation and the Debian package: `cmake --install build`, or `cpack -G DEB` in the build
# directory for lyapunov_VERSION_ARCH.deb. Only the three programs and their manual pages go in;
# the test and fault programs stay in the build tree.
include(GNUInstallDirs)

install(TARGETS lyapunov lyapunov-export lyapunov-serve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages compressed as man expects them installed (and Debian requires).
find_program(LYAPUNOV_GZIP gzip REQUIRED)
set(compressed_pages)
foreach(page lyapunov.1 lyapunov-export.1 lyapunov-serve.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${LYAPUNOV_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(LYAPUNOV_PACKAGE_MAINTAINER "lyapunov developers <lyapunov@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lyapunov)
set(CPACK_PACKAGE_CONTACT "${LYAPUNOV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "render Lyapunov fractals of the logistic map")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "lyapunov draws a 640 x 480 true-colour picture of the Lyapunov exponent of the logistic map "
    "over a rectangle of the parameter plane, the rate switched between a and b by a sequence "
    "of letters. A picture is a job: any key stops the scan, and the next start with the same "
    "name goes on where it stopped. lyapunov-export writes a job's picture as a PNG file, at "
    "any size, zoom movies and batches, and the exponents themselves as an OpenEXR map; "
    "lyapunov-serve shows every job as an exact tile map to explore in a browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (part of dpkg-dev). SDL2 is loaded
# only when a window opens, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
include(CPack)
