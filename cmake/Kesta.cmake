# Helpers shared by every folder's CMakeLists.txt.

# kesta_library(<folder> SOURCES ... DEPS ...): the library kesta_<folder> of src/<folder>.
function(kesta_library folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(kesta_${folder} STATIC ${ARG_SOURCES})
    target_include_directories(kesta_${folder} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(kesta_${folder} PUBLIC ${ARG_DEPS})
    # Only the Qt layer declares Q_OBJECT classes; moc runs nowhere else.
    if(folder STREQUAL "ui")
        set_target_properties(kesta_${folder} PROPERTIES AUTOMOC ON)
    endif()
endfunction()

# kesta_test(<name> SOURCES ... DEPS ... [QT]): one GoogleTest program; every test case becomes
# a ctest test with a 60 s timeout, so a modal box left open fails rather than hangs.
# QT tests run with the offscreen platform and the Qt test main in tests/ui/qt_test_main.cpp.
function(kesta_test name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    if(ARG_QT)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui/qt_test_main.cpp)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
    endif()
    target_compile_definitions(${name} PRIVATE
        KESTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KESTA_BINARY_DIR="${PROJECT_BINARY_DIR}"
        KESTA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# kesta_fuzz(<target> SOURCE <file> DEPS ...): a libFuzzer target under KESTA_FUZZ; otherwise a
# replay program that ctest runs over fuzz/corpus/<target> and tests/fixtures/fuzz/<target>.
function(kesta_fuzz target)
    cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
    if(KESTA_FUZZ)
        add_executable(fuzz_${target} ${ARG_SOURCE})
        target_link_libraries(fuzz_${target} PRIVATE ${ARG_DEPS})
        target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
        set_property(GLOBAL APPEND PROPERTY KESTA_FUZZ_TARGETS ${target})
    elseif(KESTA_BUILD_TESTS)
        add_executable(replay_${target} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
        target_link_libraries(replay_${target} PRIVATE ${ARG_DEPS})
        add_test(NAME fuzz_replay.${target}
                 COMMAND replay_${target}
                         ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target}
                         ${PROJECT_SOURCE_DIR}/tests/fixtures/fuzz/${target})
        set_tests_properties(fuzz_replay.${target} PROPERTIES TIMEOUT 60)
    endif()
endfunction()
