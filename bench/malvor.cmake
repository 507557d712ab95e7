vesk_add_bench(malvor_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/malvor_bench.cpp LIBS malvor)
