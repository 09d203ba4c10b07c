# Builds both packages twice, in two build trees, with the same SOURCE_DATE_EPOCH, and
# checks that the libraries are byte-identical and carry that epoch as their build stamp.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P reproducible_build.cmake
set(ENV{SOURCE_DATE_EPOCH} 1714921917)  # May  5 2024 15:11:57 UTC
file(REMOVE_RECURSE ${WORK_DIR})

foreach(tree first second)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${tree} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_BUILD_TYPE=Release -DQALPIK_BUILD_TESTS=OFF
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "configuring the ${tree} tree failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${tree} --target qalpik1 qalpik2
                  RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "building the ${tree} tree failed")
  endif()
endforeach()

foreach(package qalpik1 qalpik2)
  file(GLOB_RECURSE first ${WORK_DIR}/first/lib${package}.so)
  file(GLOB_RECURSE second ${WORK_DIR}/second/lib${package}.so)
  if(NOT first OR NOT second)
    message(FATAL_ERROR "lib${package}.so was not built")
  endif()
  file(SHA256 ${first} first_hash)
  file(SHA256 ${second} second_hash)
  if(NOT first_hash STREQUAL second_hash)
    message(FATAL_ERROR "two builds of lib${package}.so differ")
  endif()
  file(STRINGS ${first} stamps REGEX "^(May  5 2024|15:11:57)$")
  list(LENGTH stamps found)
  if(NOT found EQUAL 2)
    message(FATAL_ERROR "lib${package}.so does not carry the stamp of SOURCE_DATE_EPOCH: ${stamps}")
  endif()
  message(STATUS "lib${package}.so: identical builds, stamped May  5 2024 15:11:57")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
