# Small helpers shared by the per-folder build files.

# vh_add_library(NAME DIR [wx-free]) : a static library from every .cpp of DIR.
function(vh_glob_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# vh_add_gtest(NAME DIR LIBS...) : one test executable from every .cpp of DIR,
# its cases registered with ctest.
function(vh_add_gtest name dir)
  vh_glob_sources(_src ${dir})
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT ${name}_CUSTOM_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VH_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    VH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 ${VH_GTEST_EXTRA})
endfunction()
