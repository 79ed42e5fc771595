# vhos: file modes, folder flushes and file locks, the store's only way to the operating
# system. Included by the store's build (which also stands alone in the fuzz build) and
# kept apart from vhplatform, so that the store does not pull in the desktop's libraries.
if(NOT TARGET vhos)
  file(GLOB VH_OS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/vhOs*.cpp)
  add_library(vhos STATIC ${VH_OS_SOURCES})
  target_include_directories(vhos PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vhos PUBLIC ${wxWidgets_LIBRARIES})
endif()
