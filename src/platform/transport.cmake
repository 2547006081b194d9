add_library(zindo_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/runtime_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp)
target_link_libraries(zindo_platform PUBLIC zindo_common Qt6::Core)
