# Packages from an install of the build: `cpack -G DEB` gives the runtime
# package libchar16-1 (the shared library, named after its SONAME) and the
# development package libchar16-dev (headers, CMake package, pkg-config file,
# the .so link), as Debian splits libraries; `cpack -G TGZ` a tarball of the
# whole install tree. The version is the project's.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CHAR16_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT CHAR16_DEB_ARCH)
  set(CHAR16_DEB_ARCH amd64)
endif()

set(CPACK_PACKAGE_NAME char16)
set(CPACK_PACKAGE_VENDOR "Char16")
set(CPACK_PACKAGE_CONTACT "Char16 maintainers <maintainers@char16.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runtime for 16-bit (UTF-16) wide-character strings")
set(CPACK_PACKAGE_DESCRIPTION
    "Char16 gives Linux programs that keep their text in 16-bit units the wide-character\
 runtime that glibc's 32-bit wchar_t lacks: string and memory functions, printf and scanf\
 families, correctly rounded number parsing, UTF-8/UTF-16/UTF-32 conversion, time formatting\
 on ICU, file helpers and C++ locale facets and file streams over unsigned short.")
set(CPACK_PACKAGE_FILE_NAME Char16-${PROJECT_VERSION}-Linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)

# Debian: one package per component; the runtime's dependencies (ICU, the C
# and C++ runtimes) computed by dpkg-shlibdeps from the built library.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CHAR16_DEB_ARCH})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libchar16-${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_FILE_NAME
    libchar16-${PROJECT_VERSION_MAJOR}_${PROJECT_VERSION}_${CHAR16_DEB_ARCH}.deb)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libchar16-dev)
set(CPACK_DEBIAN_DEVELOPMENT_FILE_NAME libchar16-dev_${PROJECT_VERSION}_${CHAR16_DEB_ARCH}.deb)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libchar16-${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")

# A .deb installs under /usr; the tarball keeps the tree relative.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "Shared library"
  DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}: the shared library.")
cpack_add_component(development DISPLAY_NAME "Headers and build files" DEPENDS runtime
  DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}: headers, CMake package and pkg-config file.")
