// make_protected_drawing IN.dwg OUT.dwg PASSWORD [KEYBITS]: a password-protected copy of an
// unprotected 2004-format drawing (2004, 2010, 2013, 2018), for trying the password handling of
// the tools by hand and in the command-line tests.
#include "ProtectedDrawing.h"
#include "support/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fputs("usage: make_protected_drawing IN.dwg OUT.dwg PASSWORD [KEYBITS]\n", stderr);
        return 2;
    }
    std::string bytes, error;
    if (!ferolin::readWholeFile(argv[1], bytes, &error)) {
        std::fprintf(stderr, "make_protected_drawing: %s\n", error.c_str());
        return 1;
    }
    const int keyBits = argc == 5 ? std::atoi(argv[4]) : 40;
    const std::string locked = plotrend::test::protectDrawing(bytes, argv[3], keyBits);
    if (locked.empty()) {
        std::fprintf(stderr, "make_protected_drawing: %s is not an unprotected drawing of the 2004 page format\n", argv[1]);
        return 1;
    }
    if (const ferolin::WriteResult written = ferolin::writeFileAtomically(argv[2], locked); !written) {
        std::fprintf(stderr, "make_protected_drawing: %s\n", written.error.c_str());
        return 1;
    }
    return 0;
}
