vesk_add_bench(veskrender_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/veskrender_bench.cpp LIBS veskrender)
