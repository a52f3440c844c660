#include "savegame/core/chardata.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::string AnsiUpperCase(std::string text) {
#ifdef _WIN32
    // The system's own mapping, which follows its code page.
    if (!text.empty()) ::CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
#else
    // Windows-1252, the code page the game's savegames are written in.
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        unsigned char u = b;
        if (b >= 'a' && b <= 'z') u = static_cast<unsigned char>(b - 0x20);
        else if (b >= 0xE0 && b <= 0xFE && b != 0xF7) u = static_cast<unsigned char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) u = static_cast<unsigned char>(b - 0x10);
        else if (b == 0xFF) u = 0x9F;
        c = static_cast<char>(u);
    }
#endif
    return text;
}
