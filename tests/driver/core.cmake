zindo_add_test(test_dispatcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dispatcher.cpp LIBS zindo_driver)
zindo_add_test(test_line_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_log.cpp LIBS zindo_definitions)
zindo_add_test(test_driver_process SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_process.cpp LIBS zindo_platform zindo_definitions)
add_dependencies(test_driver_process ZindoDisplay zindo-msg)
