vesk_add_bench(ossarium_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ossarium_bench.cpp LIBS ossarium)
