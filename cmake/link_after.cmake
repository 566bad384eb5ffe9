# `varnok_link_after(target dependency...)`: the target runs what the dependencies build (the
# program, its desktop library), so it is linked only once they are built, and building the target
# builds them. Its own files compile meanwhile: add_dependencies would hold them back until the
# dependencies were built, which puts every test's compilation behind the whole program's.
# A static library passes the wait on to every target that links it.
function(varnok_link_after target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set(property INTERFACE_LINK_DEPENDS)
  else()
    set(property LINK_DEPENDS)
  endif()
  foreach(dependency IN LISTS ARGN)
    set_property(TARGET ${target} APPEND PROPERTY ${property} $<TARGET_FILE:${dependency}>)
  endforeach()
endfunction()
