# The installed layout and the Debian package.
#
#   <prefix>/lib/qelvomarnis/    the programs (takeoff, metalbook, anchorlen, reportpdf); the
#                                programs find their companions here
#   <prefix>/share/qelvomarnis/  what the programs only read: SysData.qvg, BaseData.xml,
#                                qvReport.fr3, help.chm, the sample project sample.jsg and
#                                system/ with the workgroup files
#   <prefix>/bin/qelvomarnis-*   links to the programs. Prefixed, so that no name of ours
#                                takes a short command name another package may own.
#
# Each user's working copy, system database and label list live in the user's data folder,
# projects under the documents folder (see QtPlatform). The program folder and the data
# folder are tied by the relative path ../../share/<name>, so any prefix works.
set(QV_PACKAGE_NAME qelvomarnis)
# Installing (and cpack) takes what is built and does not first build every test and
# benchmark: scripts/setup.sh builds the whole tree before it packs, and the tests that
# install depend on the targets they install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(QV_INSTALL_PROGRAMS lib/${QV_PACKAGE_NAME})
set(QV_INSTALL_DATA share/${QV_PACKAGE_NAME})

install(TARGETS takeoff metalbook anchorlen reportpdf RUNTIME DESTINATION ${QV_INSTALL_PROGRAMS})
install(FILES ${QV_STAGE_DIR}/SysData.qvg ${QV_STAGE_DIR}/BaseData.xml
              ${QV_STAGE_DIR}/qvReport.fr3 ${QV_STAGE_DIR}/help.chm ${QV_STAGE_DIR}/sample.jsg
        DESTINATION ${QV_INSTALL_DATA})
# Every user's programs log in with the workgroup account, so its file is readable by all
# (in the staged folder it is private to the one user who built it).
install(FILES ${QV_SYSTEM_DIR}/QVPwd.pwd ${QV_SYSTEM_DIR}/QVAccount.conf
        DESTINATION ${QV_INSTALL_DATA}/system
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(program takeoff metalbook anchorlen reportpdf)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${QV_PACKAGE_NAME}-${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"../${QV_INSTALL_PROGRAMS}/${program}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")")
endforeach()

# --- Debian package (cpack -G DEB in the build folder) -----------------------------------------
set(QV_MAINTAINER "QelvoMarnis <support@qelvomarnis.com>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quantity take-off sheets for building construction (工程量计算稿)")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "takeoff keeps quantity take-off calculation sheets: expressions evaluated"
    "as they are typed, summary rows, references, printing and spreadsheet export."
    "metalbook is a steel handbook and anchorlen a rebar anchorage calculator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${QV_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the library scan cannot see: the Qt plugins the programs load at run time (the SVG
# icon engine and image format, the input methods and platform themes of qt6-qpa-plugins),
# the Chinese fonts and the icon theme folders; Qt's own Chinese texts, Wayland and the
# desktop database tools are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, qt6-qpa-plugins, fonts-noto-cjk, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, qt6-wayland, shared-mime-info, desktop-file-utils")
include(${CMAKE_SOURCE_DIR}/data/package/package.cmake)
include(CPack)
