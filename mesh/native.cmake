# The vertex-cache face order on index lists (mesh/VertexCacheOrder.cpp) and
# its tests; applying it to a mesh (mesh/MeshFaceOrder.cpp) needs the
# platform.
parallax_native_library(vertex_cache_order SOURCES mesh/VertexCacheOrder.cpp)
parallax_native_test(vertex_cache_order_native_tests
    SOURCES tests/unit/mesh/VertexCacheOrderTest.cpp
    LIBS vertex_cache_order)
parallax_fuzz_target(vertex_cache_order
    DIR mesh/fuzz/vertex_cache_order
    SOURCES mesh/fuzz/VertexCacheOrderFuzz.cpp
    LIBS vertex_cache_order)
