# vessik_library(<name> [DEPENDS <our libraries>] [PKG <pkg-config modules>] [BENCH_LINK <extra bench libraries>])
#
# One library per top-level folder: sources from src/, one GoogleTest executable from tests/ and one
# Google Benchmark executable from bench/. Files are globbed, so adding a source needs no CMake edit.
# VESSIK_ONLY (a regular expression over absolute paths) keeps a build to the files it matches, so one
# developer's unfinished files elsewhere cannot break another's build. VESSIK_ONLY_FILE names a list of paths
# from the repository root (a trailing / takes a whole folder) that does the same; the ThreadSanitizer build
# reads its list from there. Both empty: every file.
set(VESSIK_ONLY "" CACHE STRING "Regex of source paths to build; empty builds everything")
set(VESSIK_ONLY_FILE "" CACHE FILEPATH "File listing the source paths to build; empty builds everything")
set(VESSIK_TEST_SHARDS 8 CACHE STRING "CTest entries per test executable, each running its share of the tests")
set(VESSIK_UNITY_BATCH 0 CACHE STRING "Files of a folder compiled together per translation unit; 0 compiles each alone")
# The engine's libraries (the language's compiler and interpreter, the DSP) run through most tests many times:
# unoptimised under the sanitizers they made the test run several times longer than their -O1 compile costs.
# Their tests and every other library stay at the preset's level, where -O1 would triple a test file's compile.
set(VESSIK_OPTIMISED_LIBRARIES "" CACHE STRING "Libraries whose own sources compile at -O1 whatever the build type")

set(vessik_only "${VESSIK_ONLY}")
if(VESSIK_ONLY_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESSIK_ONLY_FILE})
    file(STRINGS ${VESSIK_ONLY_FILE} only_lines)
    foreach(line ${only_lines})
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" escaped "${PROJECT_SOURCE_DIR}/${line}")
        if(vessik_only)
            string(APPEND vessik_only "|")
        endif()
        # A folder takes everything below it; a file (or a file's stem, for a helper's .h and .cpp) the
        # paths that start with it.
        string(APPEND vessik_only "^${escaped}")
    endforeach()
    if(NOT vessik_only)
        message(FATAL_ERROR "${VESSIK_ONLY_FILE} lists no path")
    endif()
endif()

function(vessik_glob out pattern)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${pattern})
    if(vessik_only)
        list(FILTER files INCLUDE REGEX "${vessik_only}")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(vessik_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;PKG;BENCH_LINK;TEST_LINK" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})

    vessik_glob(sources ${dir}/src/*.cpp)
    # A library's src/main.cpp is its program's entry, built by the library's own CMakeLists.txt.
    list(FILTER sources EXCLUDE REGEX "^${dir}/src/main\\.cpp$")
    if(sources)
        add_library(${name} STATIC ${sources})
        set(scope PUBLIC)
        if(name IN_LIST VESSIK_OPTIMISED_LIBRARIES)
            target_compile_options(${name} PRIVATE -O1)
        endif()
        vessik_unity(${name} EVERY_FILE)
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
    # tests/window/ and tests/smoke/ hold tests that need a display; the library's own CMakeLists.txt builds
    # them apart.
    list(FILTER tests EXCLUDE REGEX "/tests/(window|smoke)/")
    if(tests)
        add_executable(${name}_tests ${tests})
        target_link_libraries(${name}_tests PRIVATE ${name} vessik_testing GTest::gtest GTest::gmock
                              ${ARG_TEST_LINK})
        vessik_add_test_shards(${name}_tests ${dir}/tests)
        vessik_test_compile_options(${name}_tests)
        vessik_unity(${name}_tests)
    endif()

    vessik_glob(benches ${dir}/bench/*.cpp)
    if(benches)
        add_executable(${name}_bench ${benches})
        target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark_main ${ARG_BENCH_LINK})
        vessik_bench_compile_options(${name}_bench)
        vessik_unity(${name}_bench)
    endif()
endfunction()

# Test and benchmark code is most of what the build compiles. Its files keep every sanitizer but two checks of
# UndefinedBehaviorSanitizer: the null and alignment checks on each pointer use cost a quarter of a test file's
# compile time, and the code under test, compiled with them, is where they find faults (a null pointer used by
# a test stops under AddressSanitizer all the same).
function(vessik_test_compile_options target)
    if(VESSIK_SANITIZE MATCHES "undefined")
        target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment)
    endif()
endfunction()

# Benchmarks run only in the release build (scripts/bench). A sanitized build compiles and links them so that
# one that no longer builds fails there too, but never runs them: their own files skip the instrumentation and
# the debug information, a third of their compile time. The library code they call stays as the build makes it.
function(vessik_bench_compile_options target)
    if(VESSIK_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
    endif()
endfunction()

# The executable runs as VESSIK_TEST_SHARDS CTest entries, each one process running its share of the tests
# through GoogleTest's sharding: a process per test would pay the executable's start-up once per test.
# GoogleTest fails a shard whose filter leaves it nothing to run only when asked to, so an empty shard of a
# small executable passes. The folders tests read files from are given to each entry (base/testing/
# fixture_dirs.h), not compiled in: a compile command naming the clone's path would make every object of
# another clone of the repository a cache miss.
function(vessik_add_test_shards target test_dir)
    math(EXPR last "${VESSIK_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
        add_test(NAME ${target}.${shard}of${VESSIK_TEST_SHARDS} COMMAND ${target})
        set_tests_properties(${target}.${shard}of${VESSIK_TEST_SHARDS} PROPERTIES ENVIRONMENT
            "GTEST_TOTAL_SHARDS=${VESSIK_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;VESSIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VESSIK_TEST_DIR=${test_dir}")
    endforeach()
endfunction()

# vessik_test_environment(<target> <NAME=value>...): more variables for every CTest entry of a test executable,
# such as a further folder its tests read (base/testing/fixture_dirs.h). Called from the library's own
# CMakeLists.txt, where its entries were added.
function(vessik_test_environment target)
    math(EXPR last "${VESSIK_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set_property(TEST ${target}.${shard}of${VESSIK_TEST_SHARDS} APPEND PROPERTY ENVIRONMENT ${ARGN})
    endforeach()
endfunction()

# Library, test and benchmark files are compiled a few at a time in one translation unit (a unity build): most
# of a file's compile time goes to the headers it shares with its neighbours. Files are grouped within their
# folder, so adding a file regroups only its own folder. A library file's local helpers keep internal linkage
# and need names unique in their folder; each test and benchmark file names its local namespace after its
# path, so that files compiled together do not clash (scripts/name-local-namespaces gives them that name).
# EVERY_FILE (a library) groups every source alike; otherwise the *_test.cpp and *_bench.cpp files are grouped
# as above and the other files of a folder (fixtures, fakes) in groups of their own, as a library's are.
# Test and benchmark targets take batches twice as large: a test file is mostly the headers and the templates
# (GoogleTest's, the code under test's) it shares with its neighbours, which each batch parses, instantiates
# and compiles once: with half as many batches a large folder's tests took up to a third less CPU time, a sixth
# on average. The sanitized presets take sixteen (thirty-two for tests), the release preset eight: two batches
# of one folder compiled as one took 29-48 % less CPU time for tests and 4-42 % for library sources under clang
# at -O0, at about 1.1 GB of memory a batch; g++ at -O2 needs more memory for a batch.
# The grouping waits for the end of the library's CMakeLists.txt, which may give a file compile settings of its
# own, or SKIP_UNITY_BUILD_INCLUSION: such a file is compiled alone.
function(vessik_unity target)
    cmake_parse_arguments(ARG "EVERY_FILE" "" "" ${ARGN})
    if(NOT VESSIK_UNITY_BATCH GREATER 0)
        return()
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL vessik_unity_sources [[${target}]] [[${ARG_EVERY_FILE}]])")
endfunction()

# The unity sources are written here rather than by CMake's UNITY_BUILD, whose sources include each file by its
# absolute path: every object of another clone of the repository would then miss the compiler cache's direct
# mode. These include each file by its path from the repository root, which is on every target's include path.
function(vessik_unity_sources target every_file)
    get_target_property(sources ${target} SOURCES)
    set(batch_size ${VESSIK_UNITY_BATCH})
    if(NOT every_file)
        math(EXPR batch_size "${VESSIK_UNITY_BATCH} * 2")
    endif()
    # A folder of n files becomes ceil(n / batch) groups of nearly equal size.
    foreach(source ${sources})
        set(own_settings OFF)
        foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                         SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(value ${source} ${property})
            if(value)
                set(own_settings ON)
            endif()
        endforeach()
        if(own_settings)
            continue()
        endif()
        get_filename_component(dir ${source} DIRECTORY)
        file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
        string(MAKE_C_IDENTIFIER "${dir}" group)
        # Test fixtures and fakes are compiled together with each other, apart from the test files of their
        # folder, which their local helpers and using-directives would otherwise reach. Like a library's files,
        # they need local names unique in their folder; a folder's fixtures each alone paid for parsing the
        # same headers.
        if(NOT every_file AND NOT source MATCHES "_(test|bench)\\.cpp$")
            string(PREPEND group "fixtures_")
        endif()
        list(APPEND groups ${group})
        list(APPEND files_${group} ${source})
    endforeach()
    list(REMOVE_DUPLICATES groups)
    # Test and benchmark folders of fewer than half a batch share batches with each other, in path order: each
    # batch pays for the headers it parses, and a folder of one or two files would pay for them alone. Their
    # files keep their own local namespaces, so compiling them together is as safe as within a folder.
    if(NOT every_file)
        math(EXPR small "${batch_size} / 2")
        set(pooled "")
        set(kept "")
        foreach(group ${groups})
            list(LENGTH files_${group} n)
            if(n LESS small AND NOT group MATCHES "^fixtures_")
                list(APPEND pooled ${files_${group}})
            else()
                list(APPEND kept ${group})
            endif()
        endforeach()
        list(LENGTH pooled n)
        if(n GREATER 0)
            list(SORT pooled)
            set(groups ${kept} small_folders)
            set(files_small_folders ${pooled})
        endif()
    endif()
    set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
    set(unity_sources "")
    set(grouped "")
    foreach(group ${groups})
        list(LENGTH files_${group} n)
        math(EXPR batches "(${n} + ${batch_size} - 1) / ${batch_size}")
        set(index 0)
        foreach(source ${files_${group}})
            math(EXPR batch "${index} * ${batches} / ${n}")
            file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
            string(APPEND content_${group}_${batch} "#include \"${path}\"\n")
            math(EXPR index "${index} + 1")
        endforeach()
        math(EXPR last "${batches} - 1")
        foreach(batch RANGE ${last})
            # Written only when its list changes, so a new configure rebuilds nothing else.
            set(unity_source ${unity_dir}/${group}_${batch}.cpp)
            file(CONFIGURE OUTPUT ${unity_source} CONTENT "${content_${group}_${batch}}" @ONLY)
            list(APPEND unity_sources ${unity_source})
        endforeach()
        list(APPEND grouped ${files_${group}})
    endforeach()
    set_source_files_properties(${grouped} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${unity_sources})
endfunction()
