find_package(OpenGL REQUIRED COMPONENTS OpenGL)
vesk_add_bench(d3d9_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/d3d9_bench.cpp LIBS d3dx9 OpenGL::OpenGL)
