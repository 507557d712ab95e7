vesk_add_bench(vesklib_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vesklib_bench.cpp LIBS vesklib)
