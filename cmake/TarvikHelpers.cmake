# Compiler warnings for our own targets only (linked privately).
add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  target_compile_options(tarvik_warnings INTERFACE -Werror)
endif()

if(TARVIK_SANITIZE)
  # Every finding ends the process: undefined behaviour is never reported and run past.
  # The one exception is pointer-overflow, which stays recoverable so that the narrow
  # suppressions of fuzz/ubsan.supp can apply to it (suppressions need a recoverable
  # check); UBSAN_OPTIONS=halt_on_error=1 still stops at every report not suppressed.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all -fsanitize-recover=pointer-overflow)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer. The
# project's code gets the coverage instrumentation; each harness links libFuzzer's main.
if(TARVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVIK_FUZZ needs clang++ with libFuzzer (Debian: clang-14 and "
      "libclang-rt-14-dev); configure with CC=clang-14 CXX=clang++-14. The compiler in use "
      "is ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER}.")
  endif()
  if(TARVIK_SANITIZE)
    message(FATAL_ERROR "TARVIK_FUZZ already builds with AddressSanitizer and "
      "UndefinedBehaviorSanitizer; leave TARVIK_SANITIZE off.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all -fsanitize-recover=pointer-overflow)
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

# A fuzz harness of fuzz/: one source defining LLVMFuzzerTestOneInput, its seed corpus in
# fuzz/corpus/<name>/.
#   tarvik_add_fuzzer(<name> SOURCES ... [LIBS ...])
# With TARVIK_FUZZ: the libFuzzer program fuzz_<name>, run by fuzz/run.sh.
# Otherwise, when tests are built: the same harness with a main that replays every file of
# its corpus once, registered as the ctest test fuzz_replay_<name>, so that an input that
# once failed stays fixed (under TARVIK_SANITIZE with the sanitizers watching).
function(tarvik_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(corpus "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "The fuzz harness ${name} has no seed corpus ${corpus}")
  endif()
  if(TARVIK_FUZZ)
    set(target fuzz_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  elseif(TARVIK_TESTS)
    set(target fuzz_replay_${name})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    # The replay main walks the corpus folder with Boost.Filesystem; the harnesses need
    # nothing of it.
    target_link_libraries(${target} PRIVATE Boost::filesystem)
    add_test(NAME ${target} COMMAND ${target} "${corpus}")
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "LC_ALL=C.UTF-8;TZ=UTC"
      LABELS fuzz
      TIMEOUT 300)
  else()
    return()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} tarvik_warnings)
  stoutkit_message_domain(${target} "vandrel-client" "${TARVIK_CATALOG_DIR}")
endfunction()
