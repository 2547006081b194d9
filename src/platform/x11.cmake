# Windows of other programs on the X11 desktop: found by title, grabbed, sent keys (XTest).
pkg_check_modules(ZINDO_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_library(zindo_platform_x11 STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_windows.cpp)
target_link_libraries(zindo_platform_x11 PUBLIC Qt6::Gui PRIVATE PkgConfig::ZINDO_X11)
