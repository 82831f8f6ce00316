# Helpers shared by every layer.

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
      TIMEOUT 300)
    if(base MATCHES "^tst_pg_")
      set_tests_properties(${dir}.${base} PROPERTIES LABELS pg)
    endif()
  endforeach()
endfunction()
