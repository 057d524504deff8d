# The Debian package, made from this build by bash scripts/package.sh
# (cpack -G DEB): everything cmake --install puts under /usr, with the
# licences as the package's copyright file.

# Python modules built for this interpreter's minor version (the compiled
# module's name says so).
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c
          "import sys; print('%d.%d;%d.%d' % (sys.version_info[:2] + (sys.version_info[0], sys.version_info[1] + 1)))"
  OUTPUT_VARIABLE python_versions OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
list(GET python_versions 0 python_built_for)
list(GET python_versions 1 python_next)

# Debian's copyright file: tamru's licence, then the notice of the material
# it carries under another copyright.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/THIRD_PARTY_NOTICES.md)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
file(READ ${PROJECT_SOURCE_DIR}/THIRD_PARTY_NOTICES.md notices)
file(WRITE ${PROJECT_BINARY_DIR}/copyright "${licence}\n${notices}")
install(FILES ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package is made of what scripts/package.sh has just built, not of
# every target of the build (tests and benchmarks included), which cpack
# would build first otherwise.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the tamru developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "hourly rainfall-runoff model of a small catchment, with calibration")
set(CPACK_PACKAGE_DESCRIPTION
    "A lumped conceptual rainfall-runoff model at an hourly step: tamru, the \
console program; tamru-fit, which scores, calibrates and simulates on dated \
series; the Python 3 package tamru for /usr/bin/python3 (tamru.cluster runs \
regional calibrations and ensembles on Dask); and the C++ libraries with \
their headers and CMake package (find_package(tamru)).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Installed under /usr, the prefix the Python package's folder is chosen
# for when the package is made (see pytamru/site_folder.py).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What import tamru, its plots and its calibration's progress need; the
# cluster's Dask, xarray and netCDF4 are imported by tamru.cluster alone,
# on first use: recommended, so that a small installation can leave them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${python_built_for}), python3 (<< ${python_next}), \
python3-numpy, python3-pandas, python3-matplotlib, python3-tqdm, \
python3-scipy")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "python3-distributed, python3-xarray, python3-netcdf4")
# What a C++ program built on the libraries needs besides.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "cmake, g++, libpagmo-dev, libhowardhinnant-date-dev, libnetcdf-c++4-dev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/prerm)
include(CPack)
