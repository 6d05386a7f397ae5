// Started by the launch tests: writes each of its arguments after the first
// into the file the first names, one per line, and nothing else. The file
// appears whole: it is written beside and renamed.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string part = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (!out)
        return 1;
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(part.c_str(), argv[1]) == 0 ? 0 : 1;
}
