/* Counts its Configure calls; Process adds 1 to the first byte of plane 0;
   Release appends "<tag>\n" to the file named by the first argument. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    uint8_t* data[4];
    int linesize[4];
} Picture;

typedef struct {
    char log[512];
    char tag[64];
} Context;

static int configure_calls;

int ConfigureCalls(void) { return configure_calls; }

int Configure(void** ctx, int argc, char* argv[])
{
    Context* c = calloc(1, sizeof *c);
    configure_calls++;
    if (argc > 1)
        snprintf(c->log, sizeof c->log, "%s", argv[1]);
    if (argc > 2)
        snprintf(c->tag, sizeof c->tag, "%s", argv[2]);
    *ctx = c;
    return 0;
}

void Process(void* ctx, Picture* picture, int pix_fmt, int width, int height, int64_t pts)
{
    picture->data[0][0] += 1;
}

void Release(void* ctx)
{
    Context* c = ctx;
    if (c->log[0]) {
        FILE* f = fopen(c->log, "a");
        if (f) {
            fprintf(f, "%s\n", c->tag);
            fclose(f);
        }
    }
    free(c);
}
