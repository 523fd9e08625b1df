# Compiler settings shared by every target of the project.
#
# ARBOLADA_WERROR   warnings are errors (on by default; the test command keeps it on)
# ARBOLADA_SANITIZE AddressSanitizer + UndefinedBehaviorSanitizer on every target
# ARBOLADA_TSAN     ThreadSanitizer on every target (the tsan tree builds only the server's
#                   threaded parts and their tests: the target arbolada_tsan_tests)
# ARBOLADA_BENCH    build the Google Benchmark programs under bench/
# ARBOLADA_FUZZ     build the libFuzzer targets (needs clang)

option(ARBOLADA_WERROR "Treat warnings as errors" ON)
option(ARBOLADA_SANITIZE "Build with ASan and UBSan" OFF)
option(ARBOLADA_TSAN "Build with ThreadSanitizer" OFF)
option(ARBOLADA_BENCH "Build benchmarks" ON)
option(ARBOLADA_FUZZ "Build libFuzzer targets (clang only)" OFF)

# Every target's warnings. -Wconversion and -Wsign-conversion: a conversion that may change a
# value is written out (static_cast, std::ssize) where it is meant.
add_library(arbolada_warnings INTERFACE)
target_compile_options(arbolada_warnings INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                                                   -Wimplicit-fallthrough -Wconversion
                                                   -Wsign-conversion
                                                   # GCC's own (clang builds the browser module):
                                                   # GCC 12 reports false overlaps in std::string
                                                   # concatenation at -O3.
                                                   $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local
                                                   -Wno-restrict>)
if(ARBOLADA_WERROR)
    target_compile_options(arbolada_warnings INTERFACE -Werror)
endif()

if(ARBOLADA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ARBOLADA_TSAN)
    if(ARBOLADA_SANITIZE)
        message(FATAL_ERROR "ARBOLADA_TSAN and ARBOLADA_SANITIZE cannot share a tree")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # ThreadSanitizer does not model Asio's stand-alone fences around handler calls (gcc refuses
    # them under -Werror); the scheduler's own mutex already orders those calls.
    add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
endif()

# The tests the ThreadSanitizer tree runs: the server's HTTP layer (worker pool), its storage
# (connection pool and locks), the server end to end, its sessions, log-in limits and social
# network check (tables shared by the workers), and its reads on replicas (their threads).
set(ARBOLADA_TSAN_TESTS server_http_test server_storage_test server_e2e_test
    server_sessions_e2e_test server_social_check_e2e_test server_replica_e2e_test)

# arbolada_library(NAME SOURCES... [DESKTOP_SOURCES...] [DEPS targets...])
# One static library per folder; DEPS are linked PUBLIC so users inherit them. Sources named
# *_web.cpp are the browser's backends and belong to the browser build only; DESKTOP_SOURCES
# belong to every other build only. Every source given is kept for scripts/check-layers
# (ARBOLADA_ALL_SOURCES), whichever build compiles it.
function(arbolada_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DESKTOP_SOURCES;DEPS" ${ARGN})
    set(all ${ARG_SOURCES} ${ARG_DESKTOP_SOURCES})
    set(sources ${ARG_SOURCES})
    if(NOT EMSCRIPTEN)
        list(FILTER sources EXCLUDE REGEX "_web\\.cpp$")
        list(APPEND sources ${ARG_DESKTOP_SOURCES})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE arbolada_warnings)
    set_target_properties(${name} PROPERTIES ARBOLADA_ALL_SOURCES "${all}")
endfunction()

# arbolada_test(NAME SOURCES... [DEPS targets...] [LABELS labels...])
# One GoogleTest program per module; every TEST becomes its own ctest entry.
function(arbolada_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # Test support (tests/support/) is included by its path from the top, as every header is.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                                          arbolada_warnings)
    # An empty LABELS value would swallow the next word ("TIMEOUT") as a label.
    set(properties TIMEOUT 300)
    # The tsan tree labels its tests "tsan" alone: a second label would reach ctest as a
    # property name.
    if(ARBOLADA_TSAN AND name IN_LIST ARBOLADA_TSAN_TESTS)
        set(ARG_LABELS tsan)
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
endfunction()

# arbolada_bench(NAME SOURCES... [DEPS targets...])
function(arbolada_bench name)
    if(NOT ARBOLADA_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark arbolada_warnings)
endfunction()

# arbolada_fuzz(NAME SOURCES... [DEPS targets...])
# A libFuzzer program, built only with ARBOLADA_FUZZ (configure with CC=clang CXX=clang++ and
# -DARBOLADA_WERROR=OFF, since clang lacks some of the gcc warning options); every
# target of such a tree carries coverage instrumentation so the fuzzer sees into the libraries.
# Run it as: build/fuzz/.../NAME -max_total_time=300 CORPUS_DIR
if(ARBOLADA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# Every fuzz target is a dependency of arbolada_fuzz_targets, what scripts/build fuzz builds.
if(ARBOLADA_FUZZ)
    add_custom_target(arbolada_fuzz_targets)
endif()
function(arbolada_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT ARBOLADA_FUZZ)
        # Not built here, but its sources and libraries are still checked (scripts/check-layers).
        string(REPLACE ";" "," sources "${ARG_SOURCES}")
        string(REPLACE ";" "," deps "${ARG_DEPS}")
        set_property(GLOBAL APPEND PROPERTY ARBOLADA_UNBUILT
                     "${name}|${CMAKE_CURRENT_SOURCE_DIR}|${sources}|${deps}")
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} arbolada_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(arbolada_fuzz_targets ${name})
endfunction()
