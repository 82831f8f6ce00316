# Helpers shared by every layer.

# The sanitizer build (scripts/sanitize.sh configures it into build-asan/):
# every target of the tree compiled and linked with clang's address and
# undefined-behaviour sanitizers, any report fatal.
option(ZELTA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
# Seconds a test may run before CTest stops it; the sanitizer build runs slower
# and raises it.
set(ZELTA_TEST_TIMEOUT 300 CACHE STRING "Seconds each test may run")
if(ZELTA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZELTA_SANITIZE needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(zelta_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${zelta_sanitizers})
  add_link_options(${zelta_sanitizers})
endif()

# zelta_shared_no_undefined(target): a shared library whose every symbol must
# be resolved when it is linked. Under the sanitizers clang leaves the runtime
# out of shared libraries (the program that loads them carries it), so their
# __asan_/__ubsan_ references stay open there by design.
function(zelta_shared_no_undefined target)
  if(NOT ZELTA_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Warnings for our own code.
function(zelta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# zelta_layer(NAME DEPS dep...): a static library from every .cpp/.h in the calling
# folder (not recursive), linked with the given dependencies. Include paths are
# rooted at the source tree: #include "platform/IniFile.h".
function(zelta_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
  zelta_warnings(${name})
endfunction()

# zelta_tests(DIR LIBS lib...): every tst_*.cpp in DIR becomes one test program
# registered with CTest. Files named tst_pg_*.cpp get the label "pg" (they need
# the PostgreSQL cluster that the test script starts).
function(zelta_tests)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(exe ${dir}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${T_LIBS} zelta_testutil Qt6::Test)
    zelta_warnings(${exe})
    add_test(NAME ${dir}.${base} COMMAND ${exe})
    set_tests_properties(${dir}.${base} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
      TIMEOUT ${ZELTA_TEST_TIMEOUT})
    if(base MATCHES "^tst_pg_")
      set_tests_properties(${dir}.${base} PROPERTIES LABELS pg)
    endif()
  endforeach()
endfunction()
