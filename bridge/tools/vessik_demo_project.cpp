// vessik_demo_project <folder>: writes the demo project into a new or empty folder (scripts/run opens it).

#include "bridge/tools/demo_project.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vessik_demo_project <folder>\n");
        return 2;
    }
    base::Result<void> written = bridge::tools::write_demo_project(argv[1]);
    if (!written)
    {
        std::fprintf(stderr, "vessik_demo_project: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
