# What a Debian package documents about itself: the licence and notices (copyright), the
# version history (changelog.gz, made from git at build time) and a manual page for each
# command in bin/. Installed only; the staged program folder does not need them. Included by
# cmake/QvInstall.cmake, which names the package and its maintainer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QV_GZIP gzip REQUIRED)

set(QV_DOC_DIR share/doc/${QV_PACKAGE_NAME})
set(changelog ${CMAKE_BINARY_DIR}/data/package/changelog.gz)
# Always run (the history moves without touching a file here); the script rewrites the file
# only when its text changes.
add_custom_target(qv_changelog ALL
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/mkchangelog.py
          ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} ${QV_MAINTAINER} ${changelog}
  BYPRODUCTS ${changelog}
  VERBATIM)

set(manpages)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/data/package)
foreach(program takeoff metalbook anchorlen reportpdf)
  set(page ${QV_PACKAGE_NAME}-${program}.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/package/${page}.gz
    COMMAND ${QV_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/data/package/${page}.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/${page})
  list(APPEND manpages ${CMAKE_BINARY_DIR}/data/package/${page}.gz)
endforeach()
add_custom_target(qv_manpages ALL DEPENDS ${manpages})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog} DESTINATION ${QV_DOC_DIR})
install(FILES ${manpages} DESTINATION share/man/man1)
