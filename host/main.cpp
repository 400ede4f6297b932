// Placeholder entry until the window loop lands.
#include <SDL.h>

int main(int, char**) { return 0; }
