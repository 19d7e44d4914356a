// The game's executable.
#include "shell/RunKdx.h"

int main(int argc, char** argv)
{
    return RunKdx(argc, argv);
}
