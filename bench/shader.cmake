vesk_add_bench(shader_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shader_bench.cpp LIBS veskrender witness_general)
target_compile_definitions(shader_bench PRIVATE VESK_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
