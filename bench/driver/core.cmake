zindo_add_bench(bench_ipc SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ipc.cpp LIBS zindo_platform)
add_dependencies(bench_ipc ZindoDisplay)
zindo_add_bench(bench_game SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_game.cpp LIBS zindo_platform)
add_dependencies(bench_game ZindoDisplay)
