# Shared build helpers: one library target per source folder, warnings on.

set(ORVALIS_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

function(orvalis_warnings target)
    target_compile_options(${target} PRIVATE ${ORVALIS_WARNINGS})
endfunction()

# orvalis_library(<target> [DEPS <targets…>] [EXCLUDE <file names…>])
# Builds every .cpp of the calling folder (not its subfolders) into a static library. A folder with
# no sources yet gives an interface target, so dependents can already name it. EXCLUDE names files of
# the folder (e.g. "CRegisterValueCache.cpp") that another target of the folder builds instead.
function(orvalis_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
        get_filename_component(excludedBase ${excluded} NAME_WLE)
        list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${excludedBase}.h)
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        orvalis_warnings(${target})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Reading a description runs through the model and its readers once per register read, calling small
# functions (getters, constructors, the XML helpers) across their source files. A GCC build optimises
# these libraries at link time, so such calls can be inlined into their callers and the code run per
# register stays smaller. The sanitizer build leaves it out: there it would only lengthen the links of
# its many test programs.
include(CheckIPOSupported)
set(ORVALIS_LINK_TIME_OPTIMISATION OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ORVALIS_SANITIZE)
    check_ipo_supported(RESULT ORVALIS_LINK_TIME_OPTIMISATION LANGUAGES CXX)
endif()

# orvalis_loading_library(<target>): a library built by orvalis_library that loading runs through.
function(orvalis_loading_library target)
    if(ORVALIS_LINK_TIME_OPTIMISATION)
        set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
        # Qt's hash tables, inlined at link time, make GCC warn of an allocation no path can reach.
        target_link_options(${target} INTERFACE -Wno-alloc-size-larger-than)
    endif()
endfunction()

# orvalis_test(<target> SUPPORT <support target> DEPS <targets…>)
# One test program per test folder: every *Test.cpp of the calling folder.
function(orvalis_test target)
    cmake_parse_arguments(ARG "" "SUPPORT" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    if(NOT ARG_SUPPORT)
        set(ARG_SUPPORT orvalis_test_support)
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_SUPPORT} ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    orvalis_warnings(${target})
    # Every table of cases names its rows, so the names need no printed parameter values.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# Link flag of the shared libraries that must resolve every symbol at build time. A sanitizer build
# leaves it out: the sanitizer runtime lives in the program that loads the library, not in the library.
if(ORVALIS_SANITIZE)
    set(ORVALIS_NO_UNDEFINED "")
else()
    set(ORVALIS_NO_UNDEFINED -Wl,--no-undefined)
endif()
