# The executable's side of the modules (see platform/posix/Module.h). A module is linked on its
# own, its calls into the engine and the game left open; at its loading they are bound to the
# executable's code, so there is one copy of every global (the textures, the events, the
# managers' state). For that the executable must contain each such function and export it. The
# list is read off the linked modules: every symbol of ours (of namespace vt or Vantrel) that a
# module leaves undefined, which the executable is made to link in and export, and every one a
# module defines as an inline or template copy (a function's static, a type's vtable), which the
# executable exports where it has one too, so the module uses the executable's.
#
# As a function (from the build files):
#   vantrel_module_imports(MODULE...)   reads the modules' lists after they are linked
#   vantrel_imports_modules(TARGET)     links TARGET to export what they need
# As a script (cmake -P, run by the build): reads the modules in MODULES into LD and LIST.

if(CMAKE_SCRIPT_MODE_FILE)
  set(undefined "")
  set(shared "")
  string(REPLACE "|" ";" modules "${MODULES}")
  foreach(module IN LISTS modules)
    execute_process(COMMAND ${NM} -D --format=posix ${module} OUTPUT_VARIABLE raw RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot read the symbols of ${module}")
    endif()
    string(REPLACE "\n" ";" raw "${raw}")
    foreach(line IN LISTS raw)
      # Ours: a name nested in namespace vt or Vantrel anywhere in the mangled name (a member,
      # a vtable, a function's static, a template of our types).
      if(NOT line MATCHES "^([^ @]+) ([A-Za-z])" OR NOT line MATCHES "N[rVKRO]*(2vt|7Vantrel)")
        continue()
      endif()
      string(REGEX MATCH "^([^ @]+) ([A-Za-z])" ignored "${line}")
      set(name "${CMAKE_MATCH_1}")
      set(kind "${CMAKE_MATCH_2}")
      if(kind STREQUAL "U")
        list(APPEND undefined "${name}")
      elseif(kind MATCHES "^[VWu]$")
        list(APPEND shared "${name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES undefined)
  list(REMOVE_DUPLICATES shared)
  list(SORT undefined)
  set(all ${undefined} ${shared})
  list(REMOVE_DUPLICATES all)
  list(SORT all)
  string(REPLACE ";" "\n  " externs "${undefined}")
  string(REPLACE ";" ";\n  " exports "${all}")
  set(ld "/* Generated at build time from the modules' symbols; do not edit. */\nEXTERN(\n  ${externs}\n)\n")
  set(dyn "/* Generated at build time from the modules' symbols; do not edit. */\n{\n  ${exports};\n};\n")
  foreach(pair "LD;ld" "LIST;dyn")
    list(GET pair 0 file)
    list(GET pair 1 text)
    set(old "")
    if(EXISTS "${${file}}")
      file(READ "${${file}}" old)
    endif()
    if(NOT old STREQUAL "${${text}}")
      file(WRITE "${${file}}" "${${text}}")
    endif()
  endforeach()
  return()
endif()

set(VANTREL_IMPORTS_LD ${CMAKE_BINARY_DIR}/generated/module-imports.ld)
set(VANTREL_IMPORTS_LIST ${CMAKE_BINARY_DIR}/generated/module-exports.list)

function(vantrel_module_imports)
  set(files "")
  foreach(m IN LISTS ARGN)
    string(APPEND files "$<$<BOOL:${files}>:|>$<TARGET_FILE:${m}>")
  endforeach()
  add_custom_command(OUTPUT ${VANTREL_IMPORTS_LD} ${VANTREL_IMPORTS_LIST}
    COMMAND ${CMAKE_COMMAND} "-DMODULES=${files}" -DNM=${CMAKE_NM} -DLD=${VANTREL_IMPORTS_LD}
            -DLIST=${VANTREL_IMPORTS_LIST} -P ${CMAKE_SOURCE_DIR}/cmake/ModuleImports.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/ModuleImports.cmake
    COMMENT "Listing what the modules call of the executable"
    VERBATIM)
  add_custom_target(vantrel_module_imports DEPENDS ${VANTREL_IMPORTS_LD} ${VANTREL_IMPORTS_LIST})
endfunction()

# The executable links in every function a module calls and exports it; the modules are built
# first, and go with it.
function(vantrel_imports_modules target)
  add_dependencies(${target} vantrel_module_imports)
  target_link_options(${target} PRIVATE "-Wl,--dynamic-list=${VANTREL_IMPORTS_LIST}" "${VANTREL_IMPORTS_LD}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VANTREL_IMPORTS_LD} ${VANTREL_IMPORTS_LIST})
endfunction()
