# A precompiled header made once and read by many targets: `varnok_reuse_header(directory owner
# types)` gives every target of the given types (a pattern: "EXECUTABLE|STATIC_LIBRARY") defined
# under `directory` (its subdirectories included) the header of the target `owner`. The header
# only fits targets compiled with the owner's flags; a target built with other flags sets
# DISABLE_PRECOMPILE_HEADERS and reads its headers as text.
function(varnok_reuse_header directory owner types)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(type MATCHES "^(${types})$" AND NOT target STREQUAL owner AND NOT disabled)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    varnok_reuse_header(${subdirectory} ${owner} "${types}")
  endforeach()
endfunction()
