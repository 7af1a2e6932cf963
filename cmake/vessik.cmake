# vessik_library(<name> [DEPENDS <our libraries>] [PKG <pkg-config modules>] [BENCH_LINK <extra bench libraries>])
#
# One library per top-level folder: sources from src/, one GoogleTest executable from tests/ and one
# Google Benchmark executable from bench/. Files are globbed, so adding a source needs no CMake edit.
# VESSIK_ONLY (a regular expression over absolute paths) keeps a private build to the files it matches, so
# one developer's unfinished files elsewhere cannot break another's build. Empty: every file.
set(VESSIK_ONLY "" CACHE STRING "Regex of source paths to build; empty builds everything")

function(vessik_glob out pattern)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${pattern})
    if(VESSIK_ONLY)
        list(FILTER files INCLUDE REGEX "${VESSIK_ONLY}")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vessik_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PKG;BENCH_LINK;TEST_LINK" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})

    vessik_glob(sources ${dir}/src/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} ${scope} ${ARG_DEPENDS})
    foreach(module ${ARG_PKG})
        string(MAKE_C_IDENTIFIER "${module}" id)
        if(NOT TARGET PkgConfig::${id})
            pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${module})
        endif()
        target_link_libraries(${name} ${scope} PkgConfig::${id})
    endforeach()

    vessik_glob(tests ${dir}/tests/*.cpp)
    if(tests)
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE ${name} vessik_testing GTest::gtest GTest::gmock
                              ${ARG_TEST_LINK})
        target_compile_definitions(${name}_tests PRIVATE
            VESSIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VESSIK_TEST_DIR="${dir}/tests")
        gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120
            PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    endif()

    vessik_glob(benches ${dir}/bench/*.cpp)
    if(benches)
        add_executable(${name}_bench ${benches})
        target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark_main ${ARG_BENCH_LINK})
    endif()
endfunction()
