# The game's sources: every subsystem and the scene content, one list for the desktop and the
# browser builds.
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/*.cpp)
