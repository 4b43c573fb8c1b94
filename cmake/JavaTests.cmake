# Tests against a real Java VM (OpenJDK 17): small Java classes of our own,
# compiled by javac in the build, and test programs that start one VM each.
find_package(Java 17 COMPONENTS Development)
# Made by testing/CMakeLists.txt (target OrvantixJavaClasses).
set(ORVANTIX_JAVA_CLASSES ${CMAKE_BINARY_DIR}/testing/java/classes)
set(ORVANTIX_JAVA_STUB_CLASSES ${CMAKE_BINARY_DIR}/testing/java/stub-classes)

# Compiles the Java sources into a class folder; the custom target builds it.
#   add_java_classes(<target> <output folder> <sources...>)
function(add_java_classes target output)
  set(stamp ${output}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${output}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror -d ${output} ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN}
    COMMENT "javac ${target}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${stamp})
endfunction()

# One test program per test/jvm/*Test.cpp of the calling folder; each process
# starts its own VM (a process can have one). Files named *StubsTest.cpp run
# on the stub classes that lack the static methods, the others on the full
# ones. With NATIVES, the program links the folder's library whole and
# exports it, so that the natives library (loaded by the Java side) finds
# everything it calls.
#   add_jvm_tests(LINK <libs...> [WHOLE <static library>] [NATIVES <module>] [SUPPORT <sources...>])
function(add_jvm_tests)
  cmake_parse_arguments(ARG "" "WHOLE;NATIVES" "LINK;SUPPORT" ${ARGN})
  if(NOT Java_JAVAC_EXECUTABLE)
    return()
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/jvm/*Test.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${src} ${ARG_SUPPORT})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/test)
    target_link_libraries(${target} PRIVATE ${ARG_LINK} JvmTestSupport TestSupport GTest::gtest_main GTest::gmock)
    if(name MATCHES "StubsTest$")
      set(classes ${ORVANTIX_JAVA_STUB_CLASSES})
    else()
      set(classes ${ORVANTIX_JAVA_CLASSES})
    endif()
    target_compile_definitions(${target} PRIVATE ORVANTIX_JAVA_CLASS_PATH="${classes}")
    add_dependencies(${target} OrvantixJavaClasses)
    if(ARG_WHOLE)
      target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${ARG_WHOLE}>,--no-whole-archive")
      add_dependencies(${target} ${ARG_WHOLE})
      set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    endif()
    if(ARG_NATIVES)
      target_compile_definitions(${target} PRIVATE ORVANTIX_JAVA_NATIVES="$<TARGET_FILE:${ARG_NATIVES}>")
      add_dependencies(${target} ${ARG_NATIVES})
    endif()
    # The VM uses SIGSEGV itself (null checks, safepoints): the sanitizers
    # must leave that signal to it. LeakSanitizer cannot run beside a VM: its
    # stop-the-world tracer faults on the VM's protected pages at exit, so
    # these programs check no leaks (the non-VM tests of the same code do).
    # (One variable only: a list does not survive test discovery.)
    set(sanitizer_options "ORVANTIX_JVM_TEST=1")
    if(SANITIZE STREQUAL "address")
      set(sanitizer_options "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:abort_on_error=1")
    elseif(SANITIZE STREQUAL "thread")
      set(sanitizer_options "TSAN_OPTIONS=handle_segv=0:halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/testing/java/tsan.supp")
    endif()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${folder}_jvm TIMEOUT 300 ENVIRONMENT "${sanitizer_options}")
  endforeach()
endfunction()
