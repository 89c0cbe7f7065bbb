// main() of kesta, the command-line program.
#include "app/kesta_cli.hpp"

#include <iostream>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return kesta::app::runKesta(args, std::cout, std::cerr);
}
