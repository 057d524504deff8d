# The plugins: the code that needs NetCDF or pagmo2, built as shared objects
# that the programs load on first use (formats/plugin_library.h), so that a
# command needing neither does not load, relocate and initialise those
# libraries and the dozens they bring.
#
# A plugin is found through the RUNPATH of the program that loads it: in
# the build tree, the folder below, where every plugin is built; installed,
# lib/tamru under the prefix (tamru_plugin_runpath).

set(tamru_plugin_folder ${CMAKE_INSTALL_LIBDIR}/tamru)
set(tamru_plugin_build_folder ${PROJECT_BINARY_DIR}/${tamru_plugin_folder})
set(CMAKE_BUILD_RPATH ${tamru_plugin_build_folder})

# add_library(name MODULE ...) for a plugin: built into the build's plugin
# folder, installed into lib/tamru, exporting its entry function alone.
function(tamru_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${tamru_plugin_build_folder}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE LINKER:--no-undefined
                      LINKER:--exclude-libs,ALL)
  install(TARGETS ${name} LIBRARY DESTINATION ${tamru_plugin_folder})
endfunction()

# The installed program or module `target`, lying `depth` folders below the
# prefix, finds the plugins in lib/tamru.
function(tamru_plugin_runpath target depth)
  string(REPEAT "/.." ${depth} up)
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN${up}/${tamru_plugin_folder}")
endfunction()
