// main() of KestaDsk, the desktop program.
#include "ui/application.hpp"

int main(int argc, char **argv)
{
    return kesta::ui::runApplication(argc, argv);
}
