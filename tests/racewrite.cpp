// racewrite.cpp - writes one tag to a file and prints the writer's answer;
// racetest.py runs it under strace to replace the file mid-write
#include <stdio.h>
#include <string.h>

#include "tag/writer.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: racewrite FILE\n", stderr);
        return 2;
    }
    taginfo tag;
    memset(&tag, 0, sizeof tag);
    strcpy(tag.title, "Race");
    tag.track = 1;
    tag.genre = 1;
    printf("%d\n", writetag(argv[1], tag));
    return 0;
}
