zindo_add_test(test_triggers SOURCES test_triggers.cpp LIBS zindo_triggers)
