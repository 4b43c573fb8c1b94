# One test executable per test/*Test.cpp, so a folder's tests build and fail apart.
#   add_folder_tests(LINK <libs...> [SUPPORT <sources...>] [NO_TSAN <files...>] [NO_ASAN <files...>])
# Files in test/support/ (or SUPPORT) are shared by all the folder's tests; every test
# also links the shared TestSupport library of testing/.
function(add_folder_tests)
  cmake_parse_arguments(ARG "" "" "LINK;SUPPORT;NO_TSAN;NO_ASAN" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*Test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/support/*.cpp)
  list(APPEND support_sources ${ARG_SUPPORT})
  set(support_target "")
  if(support_sources)
    set(support_target ${folder}_test_support)
    add_library(${support_target} STATIC ${support_sources})
    target_include_directories(${support_target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/test)
    target_link_libraries(${support_target} PUBLIC ${ARG_LINK} TestSupport GTest::gtest GTest::gmock)
  endif()
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(file ${src} NAME)
    set(target ${folder}_${name})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/test)
    target_link_libraries(${target} PRIVATE ${support_target} ${ARG_LINK} TestSupport GTest::gtest_main GTest::gmock)
    # One label per test (a list does not survive test discovery): the folder, with
    # "_no_asan" / "_no_tsan" for files that sit out a sanitizer build.
    set(label ${folder})
    if(file IN_LIST ARG_NO_ASAN)
      string(APPEND label _no_asan)
    endif()
    if(file IN_LIST ARG_NO_TSAN)
      string(APPEND label _no_tsan)
    endif()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 300)
  endforeach()
endfunction()

# A benchmark program; CTest runs it once in a short smoke mode (label "bench").
#   add_folder_benchmark(<name> SOURCES <srcs...> LINK <libs...> [SMOKE_ARGS <args...>])
function(add_folder_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;SMOKE_ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  if(NOT ARG_SMOKE_ARGS)
    set(ARG_SMOKE_ARGS --benchmark_min_time=0.01)
  endif()
  add_test(NAME bench.${name} COMMAND ${name} ${ARG_SMOKE_ARGS})
  set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 600)
endfunction()
