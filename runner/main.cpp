/*
 * Hands the arguments to pos::runPos and returns its result as the exit code.
 */
#include "pos_main.h"

int main(int argc, char** argv)
{
    return pos::runPos(argc, argv);
}
