find_package(Threads REQUIRED)

# cw_library(name [GLOB patterns...] [SOURCES files...] [DEPS libs...] [WHOLE libs...])
# A static library of the files that exist (patterns are globbed at configure time, so a new
# file joins without editing this list); without any file it is an interface library. WHOLE
# libraries are linked as whole archives, so the candidate parts, which name each other's
# tables, resolve in any link order.
function(cw_library name)
  cmake_parse_arguments(A "" "" "GLOB;SOURCES;DEPS;WHOLE" ${ARGN})
  set(files ${A_SOURCES})
  foreach(p IN LISTS A_GLOB)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${p})
    list(APPEND files ${found})
  endforeach()
  set(whole)
  foreach(w IN LISTS A_WHOLE)
    get_target_property(type ${w} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${w}>")
    else()
      list(APPEND whole ${w})
    endif()
  endforeach()
  if(files)
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} ${whole})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${whole})
  endif()
endfunction()

# cw_tests(area DEPS libs...): every tests/<area>/*.cpp is one test program, named
# test_<area>_<file>, whose tests ctest lists one by one.
function(cw_tests area)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
  foreach(f IN LISTS files)
    get_filename_component(stem ${f} NAME_WE)
    set(t test_${area}_${stem})
    add_executable(${t} ${f})
    target_link_libraries(${t} PRIVATE ${A_DEPS} cw_testsupport GTest::gtest GTest::gtest_main)
    target_compile_definitions(${t} PRIVATE CASEWRIGHT_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${t} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
  endforeach()
endfunction()
