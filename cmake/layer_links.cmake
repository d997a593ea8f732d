# A layer's library linked alone, whole, against the libraries it links to
# and nothing else: a shared library that may leave no symbol undefined. A
# call into a layer that the library does not link to (one that
# scripts/check-layers would not let it include) then fails to link, even
# where talvo.exe's link would find that layer later on its command line.
# Native trees on Linux only (TALVORA_LAYER_LINKS): GNU ld's --whole-archive
# and --no-undefined, and position-independent objects.

set(talvora_layer_links_source ${PROJECT_BINARY_DIR}/generated/layer_links.cpp)
if(TALVORA_LAYER_LINKS AND NOT EXISTS ${talvora_layer_links_source})
  file(WRITE ${talvora_layer_links_source} "// The link checks take their code from the library they check.\n")
endif()

function(talvora_layer_links target)
  if(NOT TALVORA_LAYER_LINKS)
    return()
  endif()
  add_library(${target}_links SHARED ${talvora_layer_links_source})
  target_link_libraries(${target}_links PRIVATE -Wl,--whole-archive ${target} -Wl,--no-whole-archive)
  target_link_options(${target}_links PRIVATE -Wl,--no-undefined)
  set_target_properties(${target}_links PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/layer_links)
endfunction()
