zindo_add_test(test_dispatcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_dispatcher.cpp LIBS zindo_driver)
zindo_add_test(test_line_log SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_line_log.cpp LIBS zindo_definitions)
zindo_add_test(test_driver_process SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_process.cpp LIBS zindo_platform zindo_definitions)
add_dependencies(test_driver_process ZindoDisplay zindo-msg)
zindo_add_test(test_b2s SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_b2s.cpp LIBS zindo_driver)
zindo_add_test(test_driver_screens_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_screens_x11.cpp LIBS zindo_platform Qt6::Widgets)
add_dependencies(test_driver_screens_x11 ZindoDisplay)
# Reads pixels and lists windows of a shared X server: keep other tests off it meanwhile.
set_tests_properties(test_driver_screens_x11 PROPERTIES RUN_SERIAL TRUE)
zindo_add_test(test_main_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_main_form.cpp LIBS zindo_driver)
zindo_add_test(test_driver_sound SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_sound.cpp LIBS zindo_platform)
add_dependencies(test_driver_sound ZindoDisplay)
zindo_add_test(test_driver_game_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_game_x11.cpp LIBS zindo_platform Qt6::Widgets)
add_dependencies(test_driver_game_x11 ZindoDisplay)
set_tests_properties(test_driver_game_x11 PROPERTIES RUN_SERIAL TRUE)
# The real driver on desktops the tests start themselves: Weston with XWayland, Xvfb with
# Openbox, scaled displays. Each run has X servers of its own.
zindo_add_test(test_driver_desktops SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_driver_desktops.cpp LIBS zindo_platform Qt6::Gui)
add_dependencies(test_driver_desktops ZindoDisplay)
