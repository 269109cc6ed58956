# `cmake --build build --target docs`: the API reference, made by Doxygen from
# the public headers' comments into build/docs/html. Not part of the default
# build.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(CHAR16_DOXYGEN_INPUT "")
  foreach(header ${CHAR16_PUBLIC_HEADERS})
    string(APPEND CHAR16_DOXYGEN_INPUT " \"${header}\"")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/docs/Doxyfile @ONLY)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/docs/Doxyfile
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/docs
    COMMENT "API reference in ${PROJECT_BINARY_DIR}/docs/html"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: install doxygen (apt-get install doxygen) and reconfigure"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
