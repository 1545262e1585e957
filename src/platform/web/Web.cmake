# The browser build, configured by scripts/web.sh with emscripten's toolchain. It reuses the
# engine layer and the game unchanged; only the backend (src/platform/web/) and the entry
# point (src/app/WebMain.cpp) are its own. No threads: everything runs on the page's thread.

# stb comes from the host's Debian package; the sysroot must not see the rest of /usr/include.
set(VANTREL_STB_DIR "/usr/include/stb" CACHE PATH "Folder holding the stb headers")
set(STB_PARENT ${CMAKE_BINARY_DIR}/stb-include)
file(MAKE_DIRECTORY ${STB_PARENT})
file(CREATE_LINK ${VANTREL_STB_DIR} ${STB_PARENT}/stb SYMBOLIC)

# Size first: -Oz everywhere (emscripten already leaves exceptions uncaught).
add_compile_options(-Oz -Wno-deprecated-experimental-coroutine)
# At -Oz emscripten turns all inlining off, so every one-line accessor, constructor and wrapper
# written in a class stays a call of its own (hundreds of calls to Color::White() alone). Inline
# what the source marks inline - those small ones - and nothing else: about 13 KB less gzip.
add_compile_options(-finline-hint-functions)
# No RTTI: the engine has its own type identity (VT_KIND), and without RTTI game.wasm carries
# no type names, neither for the classes nor for every lambda a stored callback holds.
add_compile_options(-fno-rtti)
add_link_options(-Oz)
option(VANTREL_WEB_LTO "Link the browser build with link-time optimisation" ON)
if(VANTREL_WEB_LTO)
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/platform/(sdl|web|posix)/")
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/platform/services/HttpDesktop\\.cpp$")
add_library(vantrel_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(vantrel_platform PUBLIC src ${STB_PARENT} ${STB_PARENT}/stb)
target_include_directories(vantrel_platform SYSTEM BEFORE PUBLIC src/platform/web/compat)
# Text is baked from the font the page hands over; this path is never opened in a browser.
# No threads in the browser: work that a desktop does on a worker runs at first use.
target_compile_definitions(vantrel_platform PUBLIC VANTREL_FONT_PATH="/font.ttf" VANTREL_THREADS=0)

# The game: every subsystem and the scene content.
include(${CMAKE_SOURCE_DIR}/cmake/GameSources.cmake)
add_library(vantrel_game STATIC ${GAME_SOURCES})
target_link_libraries(vantrel_game PUBLIC vantrel_platform)

# The front-end glue every runner shares, without the desktop window and the SDL screenshots.
file(GLOB APP_LIB_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_LIB_SOURCES EXCLUDE REGEX "/(main|Desktop[^/]*|Headless|Screenshot|Web[^/]*)\\.cpp$")
add_library(vantrel_app STATIC ${APP_LIB_SOURCES})
target_link_libraries(vantrel_app PUBLIC vantrel_game)
include(cmake/SimulationId.cmake)
vantrel_simulation_id(vantrel_app)

file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_library(vantrel_web STATIC ${WEB_SOURCES})
target_link_libraries(vantrel_web PUBLIC vantrel_platform)

# game.js + game.wasm; the page (web/index.html) is our own.
add_executable(game src/app/WebMain.cpp)
target_link_libraries(game PRIVATE vantrel_app vantrel_web)
set_target_properties(game PROPERTIES SUFFIX ".js")
target_link_options(game PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMALLOC=emmalloc
  -sFILESYSTEM=0
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_vt_web_element_rect,_vt_web_fetch_done,_vt_web_frame_stats,_vt_web_idle,_vt_web_start_step
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,addRunDependency,removeRunDependency
  -sTOTAL_STACK=1MB)

# synth.js + synth.wasm: the sound maker the page runs in a worker (see platform/web/Audio.h).
add_executable(synth src/app/WebSynth.cpp)
target_link_libraries(synth PRIVATE vantrel_game)  # the game's sound recipes
set_target_properties(synth PROPERTIES SUFFIX ".js")
target_link_options(synth PRIVATE -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB
  -sMALLOC=emmalloc -sFILESYSTEM=0)

# The replay verifier under node: the browser build's simulation, checked against the desktop's.
add_executable(vantrel_verify src/app/WebVerify.cpp)
target_link_libraries(vantrel_verify PRIVATE vantrel_app)
set_target_properties(vantrel_verify PROPERTIES SUFFIX ".js")
target_link_options(vantrel_verify PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1)

# The home-screen icons, painted by the game's painter; run by node at build time, not shipped.
add_executable(vantrel_icons src/app/WebIcons.cpp)
target_link_libraries(vantrel_icons PRIVATE vantrel_app)
set_target_properties(vantrel_icons PROPERTIES SUFFIX ".js")
target_link_options(vantrel_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)
