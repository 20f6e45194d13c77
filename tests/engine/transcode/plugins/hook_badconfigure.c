/* A plug-in whose Configure refuses every argument list. */
#include <stdint.h>
int Configure(void** ctx, int argc, char* argv[]) { return 1; }
void Process(void* ctx, void* picture, int pix_fmt, int width, int height, int64_t pts) {}
