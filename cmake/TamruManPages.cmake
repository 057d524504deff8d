# Manual pages in share/man/man1: tamru-fit's made from its own help with
# help2man, one section for each command's help, so that the page says what
# the program says; tamru's written by hand, since tamru takes no options
# and has no help to read.
#
# Run as a script (cmake -P) it writes one page: TAMRU_PROGRAM's, to
# TAMRU_PAGE, named TAMRU_NAME.

if(CMAKE_SCRIPT_MODE_FILE)
  # Text shown as it is, in roff: backslashes written as \e, and a line
  # that starts with a dot or a quote guarded.
  function(verbatim text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
  endfunction()

  execute_process(COMMAND ${TAMRU_PROGRAM} --help OUTPUT_VARIABLE help
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Subcommands:\n.*" listed "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "${listed}")
  set(sections "[COMMANDS]\n")
  foreach(command ${commands})
    string(STRIP "${command}" command)
    execute_process(COMMAND ${TAMRU_PROGRAM} ${command} --help
                    OUTPUT_VARIABLE command_help COMMAND_ERROR_IS_FATAL ANY)
    verbatim("${command_help}" shown)
    string(APPEND sections ".SS \"${command}\"\n${shown}")
  endforeach()
  string(APPEND sections "[SEE ALSO]\n.BR tamru (1);\n"
         "the manual: README.md and docs/ in share/doc/tamru under the "
         "installation prefix (/usr/share/doc/tamru from the Debian "
         "package).\n")
  file(WRITE ${TAMRU_PAGE}.h2m "${sections}")
  execute_process(
    COMMAND help2man --no-info --locale C.UTF-8 --section 1 --name ${TAMRU_NAME}
            --include ${TAMRU_PAGE}.h2m --output ${TAMRU_PAGE} ${TAMRU_PROGRAM}
    COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

set(tamru_man_dir ${PROJECT_BINARY_DIR}/man)
configure_file(${PROJECT_SOURCE_DIR}/console/tamru.1.in
               ${tamru_man_dir}/tamru.1 @ONLY)
set(tamru_man_pages ${tamru_man_dir}/tamru.1)
if(TARGET tamru-fit)
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    add_custom_command(
      OUTPUT ${tamru_man_dir}/tamru-fit.1
      COMMAND ${CMAKE_COMMAND} -DTAMRU_PROGRAM=$<TARGET_FILE:tamru-fit>
              -DTAMRU_PAGE=${tamru_man_dir}/tamru-fit.1
              "-DTAMRU_NAME=scores and calibration of the tamru rainfall-runoff model"
              -P ${CMAKE_CURRENT_LIST_FILE}
      DEPENDS tamru-fit ${CMAKE_CURRENT_LIST_FILE}
      COMMENT "Manual page of tamru-fit"
      VERBATIM)
    add_custom_target(tamru_man_pages ALL DEPENDS ${tamru_man_dir}/tamru-fit.1)
    list(APPEND tamru_man_pages ${tamru_man_dir}/tamru-fit.1)
  else()
    message(WARNING "help2man not found: no manual page for tamru-fit "
                    "(scripts/install-deps.sh installs it)")
  endif()
endif()
install(FILES ${tamru_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
