find_package(Eigen3 3.3 REQUIRED NO_MODULE)
vesk_add_bench(tallix_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tallix_bench.cpp LIBS Tallix Eigen3::Eigen)
