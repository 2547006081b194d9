zindo_add_test(test_transport SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_transport.cpp LIBS zindo_platform)
target_link_libraries(test_transport PRIVATE Qt6::Core)
