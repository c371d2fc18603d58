/*
 * Passes the arguments unchanged to WinMain, whose result becomes the exit code.
 */
#include "Main/QuillbornM.h"

int main(int argc, char** argv)
{
    return WinMain(argc, argv);
}
