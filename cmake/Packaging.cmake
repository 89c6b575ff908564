# The Debian package: `cpack -G DEB` in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr writes kalvine_<version>_<architecture>.deb.
include(GNUInstallDirs)

set(KALVINE_PACKAGE_MAINTAINER "Kalvine maintainers <maintainers@kalvine.invalid>"
  CACHE STRING "Name and e-mail address for the Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME kalvine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kalvine contributors")
set(CPACK_PACKAGE_CONTACT ${KALVINE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "meter for the time and cost of a paid Internet connection")
set(CPACK_PACKAGE_DESCRIPTION
  "Kalvine is a small always-on-top strip for people who pay for their
Internet connection by the hour: dial-up, mobile data, satellite, roaming.
While the machine is on line it counts the connection time, prices it by
the tariff in force, takes that money off the account balance and shows the
clock beside them. An options dialog holds every setting; a log records
every connection. The system service kalvine-traffic counts in the kernel
the bytes each program moves, so that the meter can tell which programs
spent the paid link.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# Debian installs its packages' files under /usr; /usr/local is the
# administrator's own.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALVINE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the packages of the libraries the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its plugins at run time, so dpkg-shlibdeps cannot see them: the
# SQLite driver, which keeps the connection history, comes in its own
# package. The X11 platform plugin (xcb) is part of libqt6gui6, which the
# program links and dpkg-shlibdeps therefore lists already.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
# The counting service is enabled when the package is installed and stopped
# (its program detached) when it is removed.
set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${debian}/postinst;${debian}/prerm;${debian}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The program looks for its help pages in the data folder it was built for;
# PackagingCheck.cmake compares that with where the package puts them.
set(CPACK_KALVINE_BUILT_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/kalvine)
set(CPACK_KALVINE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kalvine)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingCheck.cmake)

include(CPack)
