// A stand-alone program for process tests: waits a minute, then ends.
#include <windows.h>

int main() {
    ::Sleep(60000);
    return 0;
}
