// SDL start-up shared by window and offscreen rendering.
