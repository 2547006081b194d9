# The desktop platform choice (pure environment planning).
zindo_add_test(test_desktop_platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_platform.cpp LIBS zindo_platform)
