# Run by CPack on its staging tree before packing: strips the programs as Debian's own packages
# are stripped (debug symbols, and the .comment and .note sections that are of no use at run time).
find_program(STRIP_PROGRAM strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
# The clip module, in the package's own folder under usr/lib.
file(GLOB modules "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/tarvik/*.so"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/*/tarvik/*.so")
foreach(program IN LISTS programs modules)
  execute_process(
    COMMAND ${STRIP_PROGRAM} --remove-section=.comment --remove-section=.note --strip-unneeded
            ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT programs)
  message(FATAL_ERROR "no programs to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
