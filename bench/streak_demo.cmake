if(TARGET streak_demo_app)
  vesk_add_bench(streak_demo_bench SOURCES streak_demo_bench.cpp LIBS streak_demo_app streak_demo_scene)
  target_compile_definitions(streak_demo_bench PRIVATE
    STREAK_DEMO_DIR="${CMAKE_BINARY_DIR}/tools/dorrik/streak_demo"
    STREAK_DEMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tools/dorrik/streak_demo")
  add_dependencies(streak_demo_bench streak_demo_data)
endif()
