/* A plug-in with Process only: usable without arguments. */
#include <stdint.h>
void Process(void* ctx, void* picture, int pix_fmt, int width, int height, int64_t pts) {}
