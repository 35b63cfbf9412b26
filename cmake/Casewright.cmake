find_package(Threads REQUIRED)

# cw_library(name FOLDER dir | SOURCES files... [DEPS libs...] [WHOLE libs...])
# A static library of a whole folder (its .cpp and .S files, globbed at configure time, so a new
# file joins without editing this list), or of the files listed where a folder holds several
# libraries. WHOLE libraries are linked as whole archives, so the candidate parts, which name
# each other's tables, resolve in any link order.
function(cw_library name)
  cmake_parse_arguments(A "" "FOLDER" "SOURCES;DEPS;WHOLE" ${ARGN})
  set(files ${A_SOURCES})
  if(A_FOLDER)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${A_FOLDER}/*.cpp ${CMAKE_SOURCE_DIR}/${A_FOLDER}/*.S)
  endif()
  set(whole)
  foreach(w IN LISTS A_WHOLE)
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${w}>")
  endforeach()
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${whole})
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
    # The window-fit program starts X servers with a window manager, which frames windows late
    # or not at all on a machine loaded by the other tests: its tests run alone.
    set(serial FALSE)
    if(t STREQUAL "test_ui_WindowFitTest")
      set(serial TRUE)
    endif()
    gtest_discover_tests(${t} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800 RUN_SERIAL ${serial})
  endforeach()
endfunction()
