# Warnings, sanitizers and test helpers shared by every target of the project.

if(ARVENKO_SANITIZE AND ARVENKO_TSAN)
    message(FATAL_ERROR "ARVENKO_SANITIZE and ARVENKO_TSAN cannot be combined")
endif()
if(ARVENKO_SANITIZE OR ARVENKO_TSAN)
    # Code that hands our libraries to an uninstrumented host program (VLC) checks this.
    add_compile_definitions(ARVENKO_SANITIZED_BUILD)
endif()
if(ARVENKO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(ARVENKO_FUZZ)
    # Coverage for libFuzzer everywhere; the fuzz targets link the fuzzer's main themselves.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(ARVENKO_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Our own code builds warning-free with these on.
function(arvenko_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wno-missing-field-initializers)
endfunction()

if(ARVENKO_SANITIZE)
    # What system libraries keep for the life of a process is not ours to report: one list of
    # suppressions, and Mesa's driver kept loaded so that the list can name it (cmake/sanitizer/).
    find_file(ARVENKO_MESA_DRI_DRIVER swrast_dri.so
              PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri NO_DEFAULT_PATH)
    set(mesa_dri_driver "${ARVENKO_MESA_DRI_DRIVER}")
    if(NOT ARVENKO_MESA_DRI_DRIVER)
        set(mesa_dri_driver "")
    endif()
    add_library(arvenko_lsan_suppressions OBJECT
        ${CMAKE_CURRENT_LIST_DIR}/sanitizer/lsan_system_suppressions.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sanitizer/gl_driver_pin.cpp)
    target_compile_definitions(arvenko_lsan_suppressions PRIVATE
        ARVENKO_MESA_DRI_DRIVER="${mesa_dri_driver}")
    arvenko_warnings(arvenko_lsan_suppressions)
endif()
# An executable of the sanitized build gets the system-library leak suppressions.
function(arvenko_sanitizer_support target)
    if(ARVENKO_SANITIZE)
        target_link_libraries(${target} PRIVATE arvenko_lsan_suppressions)
    endif()
endfunction()

# A GoogleTest executable registered with ctest; every test gets a time-out. LABELS "threads"
# marks the suites of threaded code that CI also runs under ThreadSanitizer. RESOURCE_LOCK names
# a machine-wide resource (such as the real playback record block, which every running VLC with
# our plug-in and every Rivelle share) that its tests must not use at the same time as others.
# RUN_SERIAL runs each of its tests with no other test beside it.
function(arvenko_add_gtest name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    arvenko_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    arvenko_sanitizer_support(${name})
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_RUN_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
        # One target per label builds the suites "ctest -L <label>" runs (e.g. tests_threads),
        # with the programs they start (their own dependencies).
        foreach(label ${ARG_LABELS})
            if(NOT TARGET tests_${label})
                add_custom_target(tests_${label})
            endif()
            add_dependencies(tests_${label} ${name})
        endforeach()
    endif()
    gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()

# Adds the calling folder's testsupport/ (helpers tests and benches share), tests/, bench/ and fuzz/
# subfolders, each when it exists and its option is on.
macro(arvenko_add_check_folders)
    if((ARVENKO_TESTS OR ARVENKO_BENCH) AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/testsupport)
        add_subdirectory(testsupport)
    endif()
    if(ARVENKO_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        add_subdirectory(tests)
    endif()
    if(ARVENKO_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench)
        add_subdirectory(bench)
    endif()
    if(ARVENKO_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
        add_subdirectory(fuzz)
    endif()
endmacro()

# Put before a program's path that tests hand to the programs they start: Wine shows the Linux
# file system of the cross build as drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(ARVENKO_PROGRAM_DRIVE "Z:")
else()
    set(ARVENKO_PROGRAM_DRIVE "")
endif()
