# DXT compression beside libsquish (cluster fit) and stb_dxt.
find_library(PIXELGROVE_BENCH_SQUISH squish REQUIRED)
vesk_add_bench(pixelgrove_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pixelgrove_bench.cpp
  LIBS pixelgrove ${PIXELGROVE_BENCH_SQUISH})
target_include_directories(pixelgrove_bench PRIVATE /usr/include/stb)
