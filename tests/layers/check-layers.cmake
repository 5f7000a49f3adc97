cmake_minimum_required(VERSION 3.25)
# The layers test: first the table of libraries in docs/architecture.md
# against what CMake links (documented-links.cmake), then every quoted
# include found beside its file (relative-includes.cmake), then the probes
# that must fail to build (build-probes.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/documented-links.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/relative-includes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/build-probes.cmake)
