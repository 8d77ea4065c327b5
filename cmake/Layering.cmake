# Which of our libraries each layer may link to ("layer:allowed,allowed"). Anything not ours (Qt,
# GoogleTest, system libraries) is judged by the per-layer Qt rules below.
set(_VARDOLIN_LAYERS
  "platform_core:"
  "platform_serial:platform_core"
  "platform:platform_serial,platform_core"
  "link:platform_core"
  "simcard:link,data,platform_core"
  "data:platform_core"
  "ui:link,simcard,data,platform,platform_core"
  "app_core:platform_core"
  "app_shell:ui,app_core,platform,platform_core"
  "vardolin:app_shell"
  "unitsim:platform_core"
  "provision_core:simcard,link,data,platform_core"
  "provision:provision_core,simcard,link,data,platform_serial,platform_core"
  "vardolin-provision:provision"
)
# Layers that must stay free of Qt altogether (no widgets, no display).
set(_VARDOLIN_PLAIN_LAYERS platform_core link simcard data app_core unitsim provision_core)
# Layers that may use QtCore and Qt SerialPort but nothing that draws: they
# run without a display (over ssh). Checked through everything they link,
# ours and Qt's, not only what they name themselves.
set(_VARDOLIN_HEADLESS_LAYERS platform_serial provision vardolin-provision)
set(_VARDOLIN_DISPLAY_LIBS "^Qt[0-9]*::(Gui|Widgets|OpenGL|OpenGLWidgets|Quick.*|Qml.*|Svg.*|PrintSupport)$")

# Everything `target` links, directly or through the targets it links
# (generator expressions are left out).
function(_vardolin_linked_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(type ${current} TYPE)
    set(libs "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libs ${interface})
    endif()
    foreach(lib IN LISTS libs)
      if(NOT lib MATCHES "^\\$<")
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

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
    if(name IN_LIST _VARDOLIN_HEADLESS_LAYERS)
      _vardolin_linked_closure(${name} closure)
      foreach(lib IN LISTS closure)
        if(lib MATCHES "${_VARDOLIN_DISPLAY_LIBS}")
          message(FATAL_ERROR "Layering: ${name} runs without a display and must not use ${lib}")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
