/*
 * Passes the process arguments to VornKeloMain::main and returns its exit status.
 */
#include "kelo/app/app/VornKeloMain.h"

int main(int argc, char** argv)
{
    return VornKeloMain::main(argc, argv);
}
