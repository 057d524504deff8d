# The version every program, the library and the Python package report:
# the project's own (project(... VERSION)), and in a build from a git
# checkout the commit it was built from, "0.2.0+g1a2b3c4", with ".dirty"
# when the tree had changes not yet committed. A build from an exported
# tree without git history reports the plain version. (Both forms are
# valid local versions for Python and build metadata for semantic
# versioning.)
#
# Included, it defines tamru_version_header(target header). Run as a
# script (cmake -P) at every build, it writes the header only when its
# text changes, so that a new commit or edit updates the version on the
# next build without configuring again, and an unchanged tree recompiles
# nothing.

if(CMAKE_SCRIPT_MODE_FILE)
  set(describe "${TAMRU_PLAIN_VERSION}")
  find_program(git_program git)
  if(git_program)
    execute_process(
      COMMAND ${git_program} -C ${TAMRU_SOURCE_DIR} rev-parse --show-toplevel
      OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE not_a_checkout ERROR_QUIET)
    # Only the tree's own repository counts: an exported tree unpacked
    # inside another checkout is not that checkout's commit.
    if(NOT not_a_checkout)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${TAMRU_SOURCE_DIR}" source)
    endif()
    if(NOT not_a_checkout AND top STREQUAL source)
      execute_process(
        COMMAND ${git_program} -C ${TAMRU_SOURCE_DIR} rev-parse --short=7 HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE no_commit ERROR_QUIET)
      execute_process(
        COMMAND ${git_program} -C ${TAMRU_SOURCE_DIR} status --porcelain
                --untracked-files=no
        OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT no_commit)
        set(describe "${TAMRU_PLAIN_VERSION}+g${commit}")
        if(changes)
          string(APPEND describe ".dirty")
        endif()
      endif()
    endif()
  endif()
  set(text "// Written by the build (cmake/TamruVersion.cmake); do not edit.
#pragma once
#define TAMRU_VERSION_TEXT \"${describe}\"
")
  set(old "")
  if(EXISTS "${TAMRU_HEADER}")
    file(READ "${TAMRU_HEADER}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${TAMRU_HEADER}" "${text}")
  endif()
  return()
endif()

set(tamru_version_script ${CMAKE_CURRENT_LIST_FILE})

# Writes header (under the build tree) before target compiles, at every
# build, and adds its folder to the target's private include path.
function(tamru_version_header target header)
  set(step ${target}_version_text)
  add_custom_target(${step}
    COMMAND ${CMAKE_COMMAND} -DTAMRU_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DTAMRU_PLAIN_VERSION=${PROJECT_VERSION}
            -DTAMRU_HEADER=${PROJECT_BINARY_DIR}/generated/${header}
            -P ${tamru_version_script}
    BYPRODUCTS ${PROJECT_BINARY_DIR}/generated/${header}
    COMMENT "Version of this tree"
    VERBATIM)
  add_dependencies(${target} ${step})
  target_include_directories(${target} PRIVATE
                             $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
endfunction()
