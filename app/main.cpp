// The converter's entry. It reads no command line.
#include "app/startup/ConverterProgram.h"

int main(int argc, char** argv)
{
    return tessaro::RunConverter(argc, argv);
}
