vesk_add_bench(rivlet2_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rivlet2_bench.cpp LIBS rivlet2)
