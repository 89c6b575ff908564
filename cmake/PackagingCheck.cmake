# Read by cpack before it makes a package. A program built for another prefix
# would look for its help pages where the package does not put them, so
# cpack stops instead of making a package whose Help finds no page.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(packaged "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KALVINE_DATA_DIR}")
  if(NOT CPACK_KALVINE_BUILT_DATA_DIR STREQUAL packaged)
    message(FATAL_ERROR
      "The program of this build looks for its help pages in "
      "${CPACK_KALVINE_BUILT_DATA_DIR}, but the package installs them in "
      "${packaged}. Configure the build for the package with "
      "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}.")
  endif()
endif()
