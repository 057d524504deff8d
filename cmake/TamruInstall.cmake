# cmake --install: the programs in bin/; the libraries, their headers and
# a CMake package (find_package(tamru), targets tamru::model, tamru::jobs,
# ...) for C++ programs; the manual pages; the documentation, the licences
# and the examples in share/doc/tamru. The Python package's rules are in
# pytamru/CMakeLists.txt.

include(CMakePackageConfigHelpers)

set(tamru_programs tamru)
if(TARGET tamru-fit)
  list(APPEND tamru_programs tamru-fit)
endif()
install(TARGETS ${tamru_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The libraries, in the order they rest on each other; those of a build
# without tamru-fit stop at the formats.
set(tamru_libraries)
foreach(library lanes model formats hourly_time dated_files tables scores
                searches analyses jobs)
  if(TARGET tamru_${library})
    set_target_properties(tamru_${library} PROPERTIES EXPORT_NAME ${library})
    list(APPEND tamru_libraries tamru_${library})
  endif()
endforeach()
# A program built on the installed headers compiles the model's inline
# code itself: with the tree's rule that no product is contracted into a
# fused multiply-add, so that it gets the library's bits.
foreach(base tamru_lanes tamru_formats)
  target_compile_options(${base} INTERFACE
                         "$<INSTALL_INTERFACE:-ffp-contract=off;-fno-fast-math>")
endforeach()
# A program built on them finds the plugins where they are installed.
target_link_options(tamru_formats INTERFACE
  "$<INSTALL_INTERFACE:LINKER:-rpath,$<INSTALL_PREFIX>/${tamru_plugin_folder}>")
set(tamru_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tamru)
install(TARGETS ${tamru_libraries} EXPORT tamruTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY lanes model formats core
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tamru
        FILES_MATCHING PATTERN "*.h" PATTERN tests EXCLUDE)
install(EXPORT tamruTargets NAMESPACE tamru:: DESTINATION ${tamru_cmake_dir})
set(TAMRU_NEEDS_SEARCHES ${TAMRU_BUILD_FIT})
configure_package_config_file(cmake/tamruConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tamruConfig.cmake INSTALL_DESTINATION ${tamru_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tamruConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tamruConfig.cmake
              ${PROJECT_BINARY_DIR}/tamruConfigVersion.cmake
        DESTINATION ${tamru_cmake_dir})

include(cmake/TamruManPages.cmake)

# The documentation keeps the README's links to docs/ and examples/.
install(FILES README.md CHANGELOG.md CITATION.cff LICENSE
              THIRD_PARTY_NOTICES.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/README.md examples/data.txt examples/var.txt
              examples/dated.csv examples/dated-var.txt
              examples/make_forcing.py examples/make_dated_example.py
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
