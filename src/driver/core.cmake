add_library(zindo_driver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/process_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handle_b2s_msg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_main_form.cpp)
target_link_libraries(zindo_driver PUBLIC zindo_common zindo_definitions zindo_platform zindo_screens zindo_triggers Qt6::Widgets)
target_compile_definitions(zindo_driver PRIVATE ZINDO_VERSION_TEXT="${PROJECT_VERSION}")
