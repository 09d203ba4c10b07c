# Installs the manual page and the Debian documents, and packs the install tree as three
# Debian packages that lintian accepts: libombrix1, the host library (SONAME libombrix.so.1)
# with its shlibs file and ldconfig trigger; libombrix-dev, what building against it needs
# (the headers, the libombrix.so link, ombrix.pc and the CMake package); and qalpik,
# everything else. An install rule without a component belongs to qalpik.
set(qalpik_debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(qalpik_maintainer "qalpik developers <qalpik@users.noreply.github.com>")

# Compressed as Debian wants them; -n keeps name and time out, so the build stays reproducible.
set(compressed)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
foreach(document ${PROJECT_BINARY_DIR}/ombrix.1 ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  get_filename_component(name ${document} NAME)
  set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" gzip ${document} ${output}
                     DEPENDS ${document} VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(qalpik_compressed_documents ALL DEPENDS ${compressed})
add_dependencies(qalpik_compressed_documents ombrix_manual)

install(FILES ${PROJECT_BINARY_DIR}/packaging/ombrix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Each package's documents under its Debian name; components are named with an underscore.
foreach(package qalpik libombrix1 libombrix-dev)
  string(REPLACE "-" "_" component ${package})
  install(FILES ${qalpik_debian_dir}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${qalpik_debian_dir}/qalpik.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME qalpik COMPONENT qalpik)

set(CPACK_PACKAGE_NAME qalpik)
set(CPACK_PACKAGE_VENDOR qalpik)
# Each package's description has its own first line, so there is no common summary.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_CONTACT ${qalpik_maintainer})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# cpack strips the binaries and writes the symbols and shlibs files itself (debian-control.cmake):
# its own shlibs generation would add maintainer scripts that call ldconfig, where Debian
# wants the ldconfig trigger alone.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian-control.cmake)
set(CPACK_QALPIK_CONTROL_DIR ${PROJECT_BINARY_DIR}/packaging/control)
set(CPACK_QALPIK_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL qalpik libombrix1 libombrix_dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qalpik)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(qalpik_runtime_depends "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")

set(CPACK_DEBIAN_QALPIK_PACKAGE_NAME qalpik)
set(CPACK_DEBIAN_QALPIK_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_QALPIK_PACKAGE_DEPENDS
    "libombrix1 (= ${PROJECT_VERSION}), ${qalpik_runtime_depends}")
set(CPACK_DEBIAN_QALPIK_PACKAGE_CONTROL_EXTRA ${qalpik_debian_dir}/triggers
    ${CPACK_QALPIK_CONTROL_DIR}/qalpik/symbols)
set(CPACK_COMPONENT_QALPIK_DESCRIPTION
    "REXX external function test packages and the ombrix host
Two SAA REXX external function packages, libqalpik1.so and libqalpik2.so,
that test a REXX host's external function services: registration, argument
passing, stem variables in the caller, and keeping apart two modules that
have a routine of the same name.
.
Also ombrix, a small host that runs REXX programs against them, with its
fault injection, and a conformance kit for other hosts.")

set(CPACK_DEBIAN_LIBOMBRIX1_PACKAGE_NAME libombrix1)
set(CPACK_DEBIAN_LIBOMBRIX1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBOMBRIX1_PACKAGE_DEPENDS ${qalpik_runtime_depends})
set(CPACK_DEBIAN_LIBOMBRIX1_PACKAGE_CONTROL_EXTRA ${qalpik_debian_dir}/triggers
    ${CPACK_QALPIK_CONTROL_DIR}/libombrix1/symbols ${CPACK_QALPIK_CONTROL_DIR}/libombrix1/shlibs)
set(CPACK_COMPONENT_LIBOMBRIX1_DESCRIPTION
    "stand-in SAA REXX host library of the qalpik test packages
The library behind the ombrix command: the SAA REXX services
RexxRegisterFunctionDll, RexxDeregisterFunction and RexxVariablePool, a
variable pool, and loading of external function packages, with fault
injection for testing packages against a misbehaving host.")

set(CPACK_DEBIAN_LIBOMBRIX_DEV_PACKAGE_NAME libombrix-dev)
set(CPACK_DEBIAN_LIBOMBRIX_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBOMBRIX_DEV_PACKAGE_DEPENDS "libombrix1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_LIBOMBRIX_DEV_DESCRIPTION
    "stand-in SAA REXX host library of the qalpik test packages - development files
What building against libombrix needs: the SAA REXX host interface header
<ombrix/saa.h>, which is all an external function package needs, the C++20
API <ombrix/ombrix.hpp> for programs that embed the host, the libombrix.so
link, ombrix.pc for pkg-config and the CMake package ombrix.")
include(CPack)
