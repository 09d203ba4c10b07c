# Installs this build into a temporary prefix and, from that tree alone, does what a package
# author does: builds the example C package from the installed copy with its Makefile
# (pkg-config) and with its CMakeLists.txt (find_package), runs its REXX program under the
# installed ombrix, once with a SET made to fail, and, given valgrind, checks that run for
# leaks. Then a C++ program embeds libombrix through pkg-config and through CMake.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=... -DDOCDIR=... -DCXX=...
#       -DREADELF=... [-DSANITIZE=...] [-DVALGRIND=...] -P example_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(example ${prefix}/${DOCDIR}/examples/package)
set(clean_env env -u LD_LIBRARY_PATH -u OMBRIX_PATH -u OMBRIX_FAULTS -u CPATH -u LIBRARY_PATH
              PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig)
if(SANITIZE)
  set(sanitize_flags -fsanitize=${SANITIZE})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# Runs the example program under the installed ombrix with the package in directory and
# the extra environment settings given, and compares its whole output with a golden file.
function(expect_transcript directory golden)
  execute_process(COMMAND ${clean_env} OMBRIX_PATH=${directory} ${ARGN} ${prefix}/bin/ombrix
                          ${example}/rxsample.rexx
                  RESULT_VARIABLE failed OUTPUT_VARIABLE transcript ERROR_VARIABLE errors)
  file(READ ${SOURCE_DIR}/tests/golden/${golden} expected)
  if(failed OR NOT transcript STREQUAL expected)
    string(JOIN " " how ${ARGN})
    message(FATAL_ERROR "rxsample.rexx with ${directory} ${how} differs from ${golden} "
                        "(exit ${failed}):\n${errors}${transcript}")
  endif()
  message(STATUS "${golden}: matches, package from ${directory}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
execute_process(COMMAND ${READELF} -d ${prefix}/${LIBDIR}/libombrix.so OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "Library soname: \\[libombrix\\.so\\.1\\]")
  message(FATAL_ERROR "libombrix.so has no SONAME libombrix.so.1:\n${dynamic}")
endif()

# With pkg-config, from a copy of the installed example, warnings as errors.
file(COPY ${example}/ DESTINATION ${WORK_DIR}/make)
run(${clean_env} make -C ${WORK_DIR}/make "CFLAGS=-O2 -Wall -Wextra -Wpedantic -Werror")
# With CMake, from the installed example itself.
run(${clean_env} ${CMAKE_COMMAND} -S ${example} -B ${WORK_DIR}/cmake
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_FLAGS=-Werror)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
# Its GoogleTest cases, which run REXX snippets against it through libombrix's API.
if(NOT EXISTS ${WORK_DIR}/cmake/rxsample_test)
  message(FATAL_ERROR "the example's CMake build made no rxsample_test: is GoogleTest there?")
endif()
execute_process(COMMAND ${clean_env} ${WORK_DIR}/cmake/rxsample_test ${WORK_DIR}/cmake
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed OR NOT output MATCHES "\\[  PASSED  \\]")
  message(FATAL_ERROR "rxsample_test (exit ${failed}):\n${output}")
endif()
message(STATUS "rxsample_test: its GoogleTest cases pass")

foreach(directory ${WORK_DIR}/make ${WORK_DIR}/cmake)
  execute_process(COMMAND nm -D --defined-only --format=just-symbols
                          ${directory}/librxsample.so OUTPUT_VARIABLE exports)
  string(REPLACE "\n" ";" exports "${exports}")
  list(REMOVE_ITEM exports "")
  list(SORT exports)
  set(entry_points SampleDropFuncs SampleHello SampleLoadFuncs SampleRepeat SampleStem
                   SampleValue)
  if(NOT exports STREQUAL entry_points)
    message(FATAL_ERROR "${directory}/librxsample.so exports ${exports}")
  endif()
  expect_transcript(${directory} rxsample.transcript)
endforeach()
# The package's error path: the host refuses the second variable of the stem.
expect_transcript(${WORK_DIR}/cmake rxsample-set-fault.transcript OMBRIX_FAULTS=set=COLOURS.2:8)

if(VALGRIND)
  # The long result and the fetched values are the host's to free: no leak, no error.
  expect_transcript(${WORK_DIR}/cmake rxsample.transcript ${VALGRIND} --error-exitcode=1
                    --leak-check=full --errors-for-leak-kinds=definite,indirect
                    --log-file=${WORK_DIR}/memcheck.log)
  file(STRINGS ${WORK_DIR}/memcheck.log summary REGEX "definitely lost|ERROR SUMMARY")
  message(STATUS "memcheck: ${summary}")
endif()

# libombrix's C++ API from the install tree alone: a program that registers and calls
# SampleHello through ombrix::Host, built with pkg-config and with ombrix::ombrix.
file(WRITE ${WORK_DIR}/embed/embed.cpp [[
#include <ombrix/ombrix.hpp>

#include <cstdio>
#include <vector>

int main(int, char **argv) {
  ombrix::Host &host = ombrix::Host::instance();
  host.add_module_directory(argv[1]);
  host.use_loader_search(false);
  host.register_function("SampleHello", "rxsample", "SampleHello");
  ombrix::VariablePool variables;
  const ombrix::CallResult result =
      host.call(variables, "SAMPLEHELLO", std::vector<ombrix::Argument>{"embedder"});
  std::printf("%u %s\n", result.status, result.value.value_or("(none)").c_str());
}
]])
file(WRITE ${WORK_DIR}/embed/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.16)
project(embed LANGUAGES CXX)
find_package(ombrix 1 REQUIRED)
add_executable(embed embed.cpp)
target_link_libraries(embed PRIVATE ombrix::ombrix)
]])
execute_process(COMMAND ${clean_env} pkg-config --cflags --libs ombrix OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 -Wall -Wextra -Werror ${sanitize_flags} ${WORK_DIR}/embed/embed.cpp
    ${flags} -Wl,-rpath,${prefix}/${LIBDIR} -o ${WORK_DIR}/embed/embed-pkg-config)
run(${clean_env} ${CMAKE_COMMAND} -S ${WORK_DIR}/embed -B ${WORK_DIR}/embed/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=-Werror ${sanitize_flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/embed/build)
foreach(program ${WORK_DIR}/embed/embed-pkg-config ${WORK_DIR}/embed/build/embed)
  execute_process(COMMAND ${clean_env} ${program} ${WORK_DIR}/cmake OUTPUT_VARIABLE output
                  RESULT_VARIABLE failed)
  if(failed OR NOT output STREQUAL "0 Hello, embedder!\n")
    message(FATAL_ERROR "${program} (exit ${failed}) printed:\n${output}")
  endif()
endforeach()
message(STATUS "libombrix embeds from the install tree with pkg-config and with CMake")

# The SAA interface from C: RexxStart, exits, a function of the embedder's own and a package,
# from the install tree with pkg-config, with and without valgrind.
find_program(CC NAMES cc gcc clang REQUIRED)
execute_process(COMMAND ${clean_env} pkg-config --cflags --libs ombrix OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${sanitize_flags}
    ${SOURCE_DIR}/tests/embedding.c ${flags} -Wl,-rpath,${prefix}/${LIBDIR}
    -o ${WORK_DIR}/embed/embedding)
file(READ ${SOURCE_DIR}/tests/golden/embedding.transcript expected)
# Runs the embedding program behind the commands given (valgrind's), against the golden file.
function(expect_embedding)
  execute_process(COMMAND ${clean_env} OMBRIX_PATH=${prefix}/${LIBDIR} ${ARGN}
                          ${WORK_DIR}/embed/embedding ${SOURCE_DIR}/tests/embedding.rexx
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(failed OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
    message(FATAL_ERROR "embedding ${ARGN} (exit ${failed}) differs from embedding.transcript:"
                        "\n${errors}${output}")
  endif()
endfunction()
expect_embedding()
if(VALGRIND)
  expect_embedding(${VALGRIND} --error-exitcode=1 --leak-check=full
                   --errors-for-leak-kinds=definite,indirect --log-file=${WORK_DIR}/embedding.log)
endif()
message(STATUS "RexxStart embeds libombrix from C with pkg-config")

file(REMOVE_RECURSE ${WORK_DIR})
