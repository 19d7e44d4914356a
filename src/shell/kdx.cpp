// The game's executable.
#include "platform/Video.h"
#include "shell/RunKdx.h"

int main(int argc, char** argv)
{
    // Before any multimedia object exists.
    ChooseMediaBackend();
    return RunKdx(argc, argv);
}
