// Build tool: writes the template safe from the schema file.
//   make-template SCHEMA.sql OUTPUT.base [KEY]
// KEY defaults to the installation's default template key.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "store/vhSafeKeys.h"
#include "store/vhTemplate.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make-template SCHEMA.sql OUTPUT.base [KEY]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make-template: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string sSchema((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const std::string sKey = argc == 4 ? argv[3] : g_szDefaultTemplateKey;
    try {
        g_f_MakeTemplateSafe(sSchema, argv[2], sKey);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-template: %s\n", e.what());
        return 1;
    }
    return 0;
}
