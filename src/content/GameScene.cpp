// The scene is built here.
