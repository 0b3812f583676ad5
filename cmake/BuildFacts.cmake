# Build facts that a release sets at configure time. They end up in a generated header that the
# identity module reads.
set(KESTRAVA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KESTRAVA_BUILD_FACTS_HEADER ${KESTRAVA_GENERATED_DIR}/kestrava_build_facts.h)
configure_file(${CMAKE_SOURCE_DIR}/cmake/kestrava_build_facts.h.in ${KESTRAVA_BUILD_FACTS_HEADER} @ONLY)
