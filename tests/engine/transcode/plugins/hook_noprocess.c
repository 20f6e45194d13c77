/* A plug-in that lacks its Process entry point. */
int Configure(void** ctx, int argc, char* argv[]) { return 0; }
