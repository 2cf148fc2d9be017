# Compiler launcher, warnings and sanitizers shared by every target of ours.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# GCC's flow analysis under sanitizers reports maybe-uninitialized inside the standard
# library (std::regex, std::function), and array bounds of a vector grown past its first
# list under the undefined-behaviour checks; those builds look for real faults at run time.
if(SCOPE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT SCOPE_SANITIZE STREQUAL "")
        message(FATAL_ERROR "SCOPE_FUZZ needs clang (CXX=clang++-14) and no SCOPE_SANITIZE: it brings its own")
    endif()
    # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
elseif(SCOPE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=address,undefined)
elseif(SCOPE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=thread)
elseif(SCOPE_SANITIZE STREQUAL "undefined")
    # Every finding stops the program, so a test cannot pass over undefined behaviour.
    add_compile_options(-fsanitize=undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized
                        -Wno-array-bounds)
    add_link_options(-fsanitize=undefined -fno-sanitize-recover=all)
elseif(NOT SCOPE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SCOPE_SANITIZE must be address, thread, undefined or empty, not '${SCOPE_SANITIZE}'")
endif()

# Our targets call this; third-party headers come in as system headers and stay quiet.
function(scope_target_warnings target)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(SCOPE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# One library per module folder; a folder without sources is an INTERFACE library.
function(scope_module name)
    cmake_parse_arguments(MODULE "" "" "SOURCES;DEPENDS;LIBRARIES" ${ARGN})
    if(MODULE_SOURCES)
        add_library(${name} STATIC ${MODULE_SOURCES})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${MODULE_DEPENDS} ${MODULE_LIBRARIES})
        scope_target_warnings(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${MODULE_DEPENDS} ${MODULE_LIBRARIES})
    endif()
endfunction()
