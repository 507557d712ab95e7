vesk_add_bench(scene_witness_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scene_witness_bench.cpp LIBS witness_scene)
