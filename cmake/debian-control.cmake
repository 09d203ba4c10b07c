# Run by cpack on the staged install trees before it packs them: strips the binaries as
# Debian's dh_strip does, and writes each package's symbols file (and the versioned
# library's shlibs line) from the dynamic symbols of the libraries it holds.
# CPACK_QALPIK_CONTROL_DIR is where the control files go, one directory per package.
find_program(strip_command strip REQUIRED)
find_program(nm_command nm REQUIRED)
find_program(readelf_command readelf REQUIRED)

function(qalpik_soname library result)
  execute_process(COMMAND ${readelf_command} -d ${library} OUTPUT_VARIABLE dynamic
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" ignored "${dynamic}")
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_COMPONENTS_ALL)
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${package})
  set(control ${CPACK_QALPIK_CONTROL_DIR}/${package})
  file(REMOVE_RECURSE ${control})
  file(MAKE_DIRECTORY ${control})

  file(GLOB executables ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
  foreach(executable IN LISTS executables)
    execute_process(COMMAND ${strip_command} --remove-section=.comment --remove-section=.note
                            ${executable} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()

  set(symbols "")
  set(shlibs "")
  file(GLOB libraries LIST_DIRECTORIES false
       ${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QALPIK_LIBDIR}/*.so*)
  list(SORT libraries)
  foreach(library IN LISTS libraries)
    if(IS_SYMLINK ${library})
      continue()
    endif()
    execute_process(COMMAND ${strip_command} --remove-section=.comment --remove-section=.note
                            --strip-unneeded ${library} COMMAND_ERROR_IS_FATAL ANY)
    qalpik_soname(${library} soname)
    execute_process(COMMAND ${nm_command} -D --defined-only --format=posix ${library}
                    OUTPUT_VARIABLE defined COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" lines "${defined}")
    # Whoever builds against a library needs the headers and the link in libombrix-dev.
    string(APPEND symbols
           "${soname} ${package} #MINVER#\n* Build-Depends-Package: libombrix-dev\n")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE " .*" "" name "${line}")
      string(APPEND symbols " ${name}@Base ${CPACK_PACKAGE_VERSION}\n")
    endforeach()
    # shlibs has a line only for a library whose SONAME carries a version.
    if(soname MATCHES "^(.+)\\.so\\.([0-9]+)$")
      string(APPEND shlibs
             "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${package} (>= ${CPACK_PACKAGE_VERSION})\n")
    endif()
  endforeach()
  if(symbols)
    file(WRITE ${control}/symbols "${symbols}")
  endif()
  if(shlibs)
    file(WRITE ${control}/shlibs "${shlibs}")
  endif()
endforeach()
