# Which of our libraries each layer may link to ("layer:allowed,allowed"). Anything not ours (Qt,
# GoogleTest, system libraries) is judged by the per-layer Qt rule below.
set(_VARDOLIN_LAYERS
  "platform_core:"
  "platform:platform_core"
  "link:platform_core"
  "simcard:link,data,platform_core"
  "data:platform_core"
  "ui:link,simcard,data,platform,platform_core"
  "app_core:platform_core"
  "app_shell:ui,app_core,platform,platform_core"
  "vardolin:app_shell"
  "unitsim:platform_core"
)
# Layers that must stay free of Qt altogether (no widgets, no display).
set(_VARDOLIN_PLAIN_LAYERS platform_core link simcard data app_core unitsim)

function(vardolin_check_layering)
  set(ours "")
  foreach(entry IN LISTS _VARDOLIN_LAYERS)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 name)
    list(APPEND ours ${name})
  endforeach()
  foreach(entry IN LISTS _VARDOLIN_LAYERS)
    string(FIND "${entry}" ":" colon)
    string(SUBSTRING "${entry}" 0 ${colon} name)
    math(EXPR start "${colon} + 1")
    string(SUBSTRING "${entry}" ${start} -1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
    if(NOT TARGET ${name})
      continue()
    endif()
    get_target_property(libs ${name} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    foreach(lib IN LISTS libs)
      if(lib IN_LIST ours AND NOT lib IN_LIST allowed)
        message(FATAL_ERROR "Layering: ${name} may not link to ${lib} (allowed: ${allowed})")
      endif()
      if(name IN_LIST _VARDOLIN_PLAIN_LAYERS AND lib MATCHES "^Qt")
        message(FATAL_ERROR "Layering: ${name} must not use Qt (${lib})")
      endif()
    endforeach()
  endforeach()
endfunction()
