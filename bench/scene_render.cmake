vesk_add_bench(scene_render_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scene_render_bench.cpp
          ${CMAKE_SOURCE_DIR}/veskrender/tests/QuadScene.cpp
          ${CMAKE_SOURCE_DIR}/veskrender/tests/ShaderTestSupport.cpp
  LIBS veskrender witness_general)
target_include_directories(scene_render_bench PRIVATE ${CMAKE_SOURCE_DIR}/veskrender/tests)
target_compile_definitions(scene_render_bench PRIVATE VESK_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata")
