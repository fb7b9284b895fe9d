// lineescape.h - the escaped form of bytes in the lines of clientsim and corecli, one for both
#pragma once

#include <stdio.h>
#include <stdlib.h>

// Prints text with the byte 0x01 as ^A, a backslash as \\ and other bytes
// outside printable ASCII as \x{NN}.
inline void printescaped(const unsigned char *text)
{
    for (; *text; text++) {
        if (*text == 1)
            fputs("^A", stdout);
        else if (*text == '\\')
            fputs("\\\\", stdout);
        else if (*text < 0x20 || *text >= 0x7f)
            printf("\\x{%02X}", *text);
        else
            putchar(*text);
    }
}

// Decodes "\x{NN}" in place; returns the length.
inline int unescape(char *line)
{
    char *out = line;
    for (char *in = line; *in;) {
        if (in[0] == '\\' && in[1] == 'x' && in[2] == '{' && in[3] && in[4] && in[5] == '}') {
            char hex[3] = {in[3], in[4], 0};
            *out++ = static_cast<char>(strtoul(hex, NULL, 16));
            in += 6;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return static_cast<int>(out - line);
}
