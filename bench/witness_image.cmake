# Mip chains and the detail-texture blur beside ImageMagick doing the same work.
vesk_add_bench(witness_image_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/witness_image_bench.cpp
  LIBS witness_image)
