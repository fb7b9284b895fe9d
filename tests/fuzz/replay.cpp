// replay.cpp - a fuzz target without libFuzzer: every file named, or in a folder named, is
// run once through it, so that each input kept in the corpus stays a test
//
//   setreplay|readreplay PATH ...     prints "N passed, 0 failed"; a fault aborts
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size);

static bool runfile(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(f);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            runs += runfile(argv[i]);
            continue;
        }
        DIR *d = opendir(argv[i]);
        while (dirent *e = d ? readdir(d) : NULL)
            if (e->d_name[0] != '.')
                runs += runfile(std::string(argv[i]) + "/" + e->d_name);
        if (d)
            closedir(d);
    }
    if (runs == 0) {
        fputs("no input was run\n", stderr);
        return 1;
    }
    printf("%d passed, 0 failed\n", runs);
    return 0;
}
