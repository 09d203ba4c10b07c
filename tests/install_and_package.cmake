# Installs the build into a temporary prefix and packs it as Debian packages, which lintian
# must pass with no error or warning; then runs the demo from the prefix and from the
# unpacked packages, which must print the golden transcript, and the conformance kit
# installed there, which must pass. Neither may lean on the build tree: the installed
# programs' run paths name only their own tree, and they run with none of the build's
# settings in the environment.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DREADELF=... -P install_and_package.cmake
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -E chdir ${BUILD_DIR} cpack -G DEB -B ${WORK_DIR}/deb)
file(GLOB debs ${WORK_DIR}/deb/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR
          "cpack made ${count} packages, not qalpik, libombrix1 and libombrix-dev: ${debs}")
endif()
foreach(deb IN LISTS debs)
  execute_process(COMMAND dpkg-deb --field ${deb} Package Version Architecture Depends
                  OUTPUT_VARIABLE fields)
  message(STATUS "${deb}:\n${fields}")
  run(dpkg -x ${deb} ${WORK_DIR}/root)
endforeach()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/install-deps test installs it)")
endif()
# Informational and pedantic findings are shown too; only errors and warnings fail.
execute_process(COMMAND ${LINTIAN} --info --pedantic --fail-on error,warning ${debs}
                RESULT_VARIABLE failed OUTPUT_VARIABLE findings ERROR_QUIET)
if(failed)
  message(FATAL_ERROR "lintian finds fault with the packages:\n${findings}")
endif()
message(STATUS "lintian: no error or warning${findings}")

# Every installed program and library finds what it needs within the install tree.
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/bin/* ${WORK_DIR}/prefix/lib/*.so*)
foreach(file IN LISTS installed)
  execute_process(COMMAND ${READELF} -d ${file} OUTPUT_VARIABLE dynamic ERROR_QUIET)
  string(FIND "${dynamic}" "${BUILD_DIR}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} names the build tree:\n${dynamic}")
  endif()
endforeach()

file(READ ${SOURCE_DIR}/tests/golden/demo.transcript golden)
foreach(root ${WORK_DIR}/prefix ${WORK_DIR}/root/usr)
  execute_process(COMMAND env -u OMBRIX_PATH -u LD_LIBRARY_PATH ${root}/bin/ombrix
                          ${root}/share/doc/qalpik/examples/demo.rexx
                  RESULT_VARIABLE failed OUTPUT_VARIABLE transcript ERROR_VARIABLE errors)
  string(REGEX REPLACE " built [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n"
         " built STAMP\n" transcript "${transcript}")
  if(failed OR NOT errors STREQUAL "" OR NOT transcript STREQUAL golden)
    message(FATAL_ERROR "the demo from ${root} differs (exit ${failed}):\n${errors}${transcript}")
  endif()
  message(STATUS "the demo runs from ${root}, with nothing of the build tree")
  # The installed conformance kit finds the installed packages and ombrix by itself.
  execute_process(COMMAND env -u OMBRIX_PATH -u LD_LIBRARY_PATH -u QALPIK_LIBDIR
                          ${root}/share/qalpik/conformance/check-host
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  if(failed OR NOT report MATCHES "check-host: every line matches host-check.expected\n$")
    message(FATAL_ERROR "the conformance kit from ${root} fails (exit ${failed}):\n${errors}${report}")
  endif()
  message(STATUS "the conformance kit passes from ${root}")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
