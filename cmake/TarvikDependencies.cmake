# Third-party dependencies, all from Debian's packages (see scripts/install-deps.sh).

find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS
  locale log log_setup filesystem regex thread date_time system nowide)
find_package(CURL 7.85 REQUIRED)
find_package(Threads REQUIRED)

# RapidJSON is header-only; its headers are included as system headers so that
# their warnings never fail our build.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(tarvik_rapidjson INTERFACE)
target_include_directories(tarvik_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

if(TARVIK_TESTS)
  find_package(GTest REQUIRED)
  find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself rather than a launcher script in front of it (such as a
  # version manager's shim), which would add its own start-up time to every service start.
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE TARVIK_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _python_result)
  if(NOT _python_result EQUAL 0 OR NOT EXISTS "${TARVIK_PYTHON}")
    set(TARVIK_PYTHON "${Python3_EXECUTABLE}")
  endif()
  find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
  find_program(OPENSSL_EXECUTABLE openssl REQUIRED)
  # The install test builds a program against the installed library with these.
  find_program(PKG_CONFIG_EXECUTABLE pkg-config REQUIRED)
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "The install test needs readelf (Debian: binutils).")
  endif()
endif()
