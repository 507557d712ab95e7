# Decoding TGA, BMP and PSD files beside stb_image.
vesk_add_bench(imagefiles_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imagefiles_bench.cpp
  LIBS pixelgrove ossarium)
target_include_directories(imagefiles_bench PRIVATE /usr/include/stb)
