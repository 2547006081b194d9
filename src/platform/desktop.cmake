# The Qt platform choice and the neutralised scaling variables, shared by every program.
target_sources(zindo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/desktop_platform.cpp)
