# The simulation id: a hash of every source that can change what a run does, made at build
# time so that editing any of them gives a new id. A replay records the id of the build that
# made it; a build with another id refuses the replay instead of playing it differently.
#
# As a function (from the build files): vantrel_simulation_id(TARGET) gives TARGET the
# generated header "SimulationId.h". As a script (cmake -P, run by the build): hashes the
# files listed in LIST into OUT.

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${LIST}" files)
  set(all "")
  foreach(f IN LISTS files)
    file(SHA256 "${ROOT}/${f}" h)
    string(APPEND all "${f} ${h}\n")
  endforeach()
  string(SHA256 id "${all}")
  string(SUBSTRING "${id}" 0 16 id)
  set(text "// Generated at build time from the simulation's sources; do not edit.\n#pragma once\nnamespace Vantrel::app {\ninline constexpr char kSimulationId[] = \"${id}\";\n}\n")
  if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${OUT}" "${text}")
  endif()
  return()
endif()

function(vantrel_simulation_id target)
  # Everything under src/ but the windows, the page's glue and the back ends, which only show
  # and hear what the simulation did, and the score server, which only plays it.
  file(GLOB_RECURSE sim RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  list(FILTER sim EXCLUDE REGEX "^src/platform/(sdl|web|posix)/|^src/app/scores/|^src/app/(main|Desktop[^/]*|Web[^/]*|Screenshot|ScoresMain)\\.")
  list(SORT sim)
  set(listFile ${CMAKE_BINARY_DIR}/generated/simulation-sources.txt)
  string(REPLACE ";" "\n" lines "${sim}")
  file(WRITE ${listFile}.new "${lines}\n")
  file(COPY_FILE ${listFile}.new ${listFile} ONLY_IF_DIFFERENT)
  set(out ${CMAKE_BINARY_DIR}/generated/SimulationId.h)
  list(TRANSFORM sim PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE deps)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DLIST=${listFile} -DROOT=${CMAKE_SOURCE_DIR} -DOUT=${out}
            -P ${CMAKE_SOURCE_DIR}/cmake/SimulationId.cmake
    DEPENDS ${deps} ${listFile} ${CMAKE_SOURCE_DIR}/cmake/SimulationId.cmake
    COMMENT "Hashing the simulation's sources")
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
endfunction()
