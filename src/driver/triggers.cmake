# Trigger matching and firing: SwitchTables, the matcher, firing and the delayed-firing list.
add_library(zindo_triggers STATIC triggers.cpp triggers_switch_tables.cpp triggers_delayed_fire.cpp)
target_link_libraries(zindo_triggers PUBLIC zindo_definitions zindo_screens zindo_common)
