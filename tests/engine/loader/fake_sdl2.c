/* Exports SDL_Init and nothing else of SDL2's list. */
int SDL_Init(unsigned int flags) { return (int)flags * 0; }
