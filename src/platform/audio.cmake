# Audio output through SDL2 (included by CMakeLists.txt of this folder).
add_library(zindo_platform_audio STATIC audio_output.cpp)
target_link_libraries(zindo_platform_audio PUBLIC Qt6::Core PRIVATE PkgConfig::SDL2)
