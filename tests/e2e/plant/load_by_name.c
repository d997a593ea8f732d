/* Loads the library named on its command line by that name, as a program
 * that trusts the search path does; exits 0 when it loaded. */
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    return LoadLibraryA(argv[1]) ? 0 : 1;
}
