#include "app/CustomDorrik.h"

// The program always opens its grid scene: the arguments after the program
// path are ignored.
int main(int, char** argv)
{
    static char scene[] = "graphics|grid.lum";
    char* arguments[] = {argv[0], scene, nullptr};
    int count = 2;
    int result = 0;
    {
        CustomDorrik application(count, arguments);
        result = application.run();
    }
    return result;
}
