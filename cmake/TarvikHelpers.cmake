# Compiler warnings for our own targets only (linked privately).
add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  target_compile_options(tarvik_warnings INTERFACE -Werror)
endif()

if(TARVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Message domain of the code compiled into a target.
#   stoutkit_message_domain(<target>)                  utility library code: empty domain, fallback formatting only
#   stoutkit_message_domain(<target> <domain> <dir>)   catalogue path in <domain>, catalogues searched in <dir>
function(stoutkit_message_domain target)
  if(ARGC GREATER 1)
    target_compile_definitions(${target} PRIVATE
      STOUTKIT_LOCALE_DOMAIN="${ARGV1}"
      STOUTKIT_LOCALE_CATALOG_DIR="${ARGV2}")
  else()
    target_compile_definitions(${target} PRIVATE STOUTKIT_LOCALE_DOMAIN="")
  endif()
endfunction()

# A program of the suite:
#   tarvik_add_program(<name> SOURCES ... [LIBS ...])
# compiled in the programs' message domain "vandrel-client", installed in bin/. It finds
# libtarvik-access through its RUNPATH: in lib/ beside bin/ once installed, in the access
# library's folder of the build tree. The RUNPATH is final at link time: rewriting it at
# install would need a padded build-tree RUNPATH, whose empty entry makes the loader search
# the current directory.
function(tarvik_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvik_warnings)
  stoutkit_message_domain(${name} "vandrel-client" "${TARVIK_CATALOG_DIR}")
  get_target_property(access_dir tarvik-access BINARY_DIR)
  file(RELATIVE_PATH access_rel "${CMAKE_CURRENT_BINARY_DIR}" "${access_dir}")
  target_link_options(${name} PRIVATE "LINKER:--enable-new-dtags")
  set_target_properties(${name} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR};$ORIGIN/${access_rel}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# One static, position-independent library per utility component:
#   stoutkit_add_library(<name> SOURCES ... [DEPENDS ...])
# makes the target stoutkit_<name>, includes by path from the repository root.
function(stoutkit_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(stoutkit_${name} STATIC ${ARG_SOURCES})
  target_include_directories(stoutkit_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(stoutkit_${name} PUBLIC ${ARG_DEPENDS} PRIVATE tarvik_warnings)
  stoutkit_message_domain(stoutkit_${name})
endfunction()

# A GoogleTest unit test binary; each test case runs in its own process.
#   tarvik_add_test(<name> SOURCES ... [LIBS ...] [DOMAIN <domain> <dir>])
function(tarvik_add_test name)
  if(NOT TARVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DOMAIN" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main tarvik_warnings)
  if(ARG_DOMAIN)
    stoutkit_message_domain(${name} ${ARG_DOMAIN})
  else()
    stoutkit_message_domain(${name})
  endif()
  # gtest_discover_tests splits a list given as an ENVIRONMENT property, so the pinned
  # environment is set by running each test binary through `cmake -E env`.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND}" -E env
    LC_ALL=C.UTF-8 TZ=UTC
    "TARVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TARVIK_BINARY_DIR=${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
