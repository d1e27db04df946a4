# Benchmarks: the merge and formatting (Google Benchmark), and the programs
# that time whole runs as processes.
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
add_executable(ranking_bench bench/ranking_bench.cpp)
target_link_libraries(ranking_bench PRIVATE topten_ranking benchmark::benchmark)
if(NOT WIN32)
  add_executable(bare_io bench/bare_io.cpp)
  target_link_libraries(bare_io PRIVATE topten_fileio)
  add_executable(run_timer bench/run_timer-posix.cpp)
endif()
# Overlapping entries through the host library.
add_executable(host_entries_bench bench/host_entries_bench.cpp)
target_link_libraries(host_entries_bench PRIVATE topten_host Threads::Threads)
# What each call of a game loop costs, and a lone blocking entry.
add_executable(game_loop_bench bench/game_loop_bench.cpp)
target_link_libraries(game_loop_bench PRIVATE topten_host Threads::Threads)
